#include "ui/owner_draw.h"

#include "ui/controls.h"
#include "ui/layout.h"

#include <algorithm>
#include <string>

static ItemState StateOf(const NMCUSTOMDRAW& draw) {
    return {(draw.uItemState & CDIS_SELECTED) != 0, (draw.uItemState & CDIS_DISABLED) != 0,
            (draw.uItemState & CDIS_FOCUS) != 0, (draw.uItemState & CDIS_HOT) != 0};
}

static std::wstring WindowText(HWND window, int limit) {
    std::wstring text(size_t(limit) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, text.data(), limit + 1)));
    return text;
}

static void FillRow(HDC dc, LONG left, LONG top, LONG right, COLORREF colour) {
    RECT row{left, top, right, top + 1};
    FillRect(dc, &row, SolidBrush(colour));
}

static void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
    int h = r.bottom - r.top;
    int rows = h >= 2 ? h : 1;
    for (int i = 0; i < rows; ++i)
        FillRow(dc, r.left, r.top + i, r.right, GradientRow(top, bottom, i, h));
}

// Focus shows only while the keyboard is in use.
static bool ShowsFocus(const ItemState& state, const ButtonPainting& painting) {
    return state.focused && painting.keyboardCues;
}

// Around the label's text, as far as the control reaches.
static void DrawLabelFocus(HDC dc, const RECT& control, const RECT& label, const std::wstring& text,
                           UINT dpi) {
    RECT extent = label;
    DrawTextW(dc, text.c_str(), int(text.size()), &extent,
              DT_SINGLELINE | DT_CALCRECT | DT_HIDEPREFIX | DT_LEFT);
    int textHeight = extent.bottom - extent.top;
    int middle = (label.top + label.bottom) / 2;
    RECT outline{label.left - Scale(2, dpi), middle - textHeight / 2 - Scale(1, dpi),
                 std::min(extent.right + Scale(2, dpi), control.right),
                 middle - textHeight / 2 + textHeight + Scale(1, dpi)};
    outline.top = std::max(outline.top, control.top);
    outline.bottom = std::min(outline.bottom, control.bottom);
    DrawFrame(dc, outline, FocusOutlineColor(false), LineWidth(dpi));
}

void DrawPushButton(const NMCUSTOMDRAW& draw, HWND button, const ButtonPainting& painting) {
    HDC dc = draw.hdc;
    RECT r = draw.rc;
    ItemState state = StateOf(draw);
    UINT dpi = painting.dpi;
    bool primary = IsMarked(button, PrimaryButtonMark);
    if (primary && !state.disabled) {
        GradientLook look = PrimaryButtonLook(state);
        FillGradient(dc, r, look.top, look.bottom);
        DrawFrame(dc, r, look.frame, LineWidth(dpi));
    } else {
        FlatLook look = PushButtonLook(state);
        FillRect(dc, &r, SolidBrush(look.fill));
        DrawFrame(dc, r, look.frame, LineWidth(dpi));
    }
    if (ShowsFocus(state, painting)) {
        RECT outline = r;
        InflateRect(&outline, -Scale(3, dpi), -Scale(3, dpi));
        DrawFrame(dc, outline, FocusOutlineColor(primary && !state.disabled), LineWidth(dpi));
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    Selection selected(dc, primary ? painting.primaryFont.For(font) : font);
    SetTextColor(dc, PushButtonTextColor(state, primary));
    SetBkMode(dc, TRANSPARENT);
    if (state.pressed) OffsetRect(&r, 0, 1);
    std::wstring text = WindowText(button, 127);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_HIDEPREFIX);
}

static void DrawRadioMark(HDC dc, const RECT& box, const ItemState& state, bool checked, UINT dpi) {
    UniquePen ring(CreatePen(PS_SOLID, LineWidth(dpi), CheckFrameColor(state, checked)));
    {
        Selection pen(dc, ring.get());
        Selection fill(dc, SolidBrush(ColorBoxFill));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
    if (!checked) return;
    int k = (box.right - box.left) / 4;
    Selection pen(dc, GetStockObject(NULL_PEN));
    Selection fill(dc, SolidBrush(RadioDotColor(state)));
    Ellipse(dc, box.left + k, box.top + k, box.right - k + 1, box.bottom - k + 1);
}

static void DrawCheckMark(HDC dc, const RECT& box, const ItemState& state, bool checked, UINT dpi) {
    int n = box.right - box.left;
    if (checked && !state.disabled)
        for (int i = 0; i < n; ++i)
            FillRow(dc, box.left, box.top + i, box.right, GradientRow(CheckedBoxTop, CheckedBoxBottom, i, n));
    else
        FillRect(dc, &box, SolidBrush(ColorBoxFill));
    DrawFrame(dc, box, CheckFrameColor(state, checked), LineWidth(dpi));
    if (!checked) return;
    UniquePen mark(CreatePen(PS_SOLID, CheckPenWidth(n), CheckMarkColor(state)));
    Selection pen(dc, mark.get());
    auto points = CheckMarkPoints(n);
    for (POINT& point : points)
        point = {box.left + point.x, box.top + point.y};
    Polyline(dc, points.data(), int(points.size()));
}

void DrawCheckOrRadio(const NMCUSTOMDRAW& draw, HWND button, bool radio, const ButtonPainting& painting) {
    HDC dc = draw.hdc;
    RECT r = draw.rc;
    ItemState state = StateOf(draw);
    UINT dpi = painting.dpi;
    bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    FillRect(dc, &r, SolidBrush(BackgroundUnder(painting.cards, button)));
    int h = r.bottom - r.top;
    int n = CheckBoxSize(h);
    RECT box{r.left + Scale(1, dpi), r.top + (h - n) / 2, r.left + Scale(1, dpi) + n,
             r.top + (h - n) / 2 + n};
    if (radio)
        DrawRadioMark(dc, box, state, checked, dpi);
    else
        DrawCheckMark(dc, box, state, checked, dpi);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    Selection selected(dc, font);
    SetTextColor(dc, CheckLabelColor(state));
    SetBkMode(dc, TRANSPARENT);
    RECT label{box.right + n / 2, r.top, r.right, r.bottom};
    std::wstring text = WindowText(button, 255);
    DrawTextW(dc, text.c_str(), int(text.size()), &label,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_HIDEPREFIX | DT_LEFT);
    if (ShowsFocus(state, painting)) DrawLabelFocus(dc, r, label, text, dpi);
}

CustomDrawAnswer OnCustomDraw(const NMHDR* header, const ButtonPainting& painting) {
    if (!header || header->code != UINT(NM_CUSTOMDRAW)) return {};
    wchar_t name[64] = {};
    GetClassNameW(header->hwndFrom, name, 64);
    if (_wcsicmp(name, L"Button") != 0) return {};
    const auto& draw = *reinterpret_cast<const NMCUSTOMDRAW*>(header);
    if (draw.dwDrawStage != CDDS_PREPAINT) return {true, CDRF_DODEFAULT};
    HWND button = header->hwndFrom;
    switch (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: DrawPushButton(draw, button, painting); break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: DrawCheckOrRadio(draw, button, false, painting); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: DrawCheckOrRadio(draw, button, true, painting); break;
    default: return {};
    }
    return {true, CDRF_SKIPDEFAULT};
}
