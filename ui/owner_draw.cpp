/*
 * Paints the push buttons, check boxes and radio buttons in place of the system. OnCustomDraw
 * receives a button's notification, chooses the painter by the button's style and tells the
 * control to skip its own drawing. The painters turn the notification's state bits into an
 * ItemState and get colours and sizes from the look rules; marks set on a control choose the
 * primary look and wrapped labels. The label geometry is shared with the code that only measures,
 * CheckLabelFits and the main window's growth, so a change to it moves the painting and the
 * measuring together.
 */
#include "ui/owner_draw.h"

#include "services/compat.h"
#include "ui/controls.h"
#include "ui/layout.h"

#include <algorithm>
#include <string>

static ItemState StateOf(const NMCUSTOMDRAW& draw) {
    // Filled by position: the order has to match ItemState's members, pressed, disabled, focused,
    // hot.
    return {(draw.uItemState & CDIS_SELECTED) != 0, (draw.uItemState & CDIS_DISABLED) != 0,
            (draw.uItemState & CDIS_FOCUS) != 0, (draw.uItemState & CDIS_HOT) != 0};
}

static std::wstring WindowText(HWND window, int limit) {
    // One character more than the limit, for the terminator GetWindowTextW writes. The text is
    // then cut to the length returned, which is 0 for an empty caption or a failure.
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

// The mnemonics' underlines, like the focus, only while the keyboard is in use: without the cues
// the caption is drawn without its marks.
static std::wstring Caption(HWND button, int limit, const ButtonPainting& painting) {
    std::wstring text = WindowText(button, limit);
    return painting.keyboardCues ? text : WithoutMnemonicMarks(text);
}

static UINT PrefixFormat(const ButtonPainting& painting) {
    // Goes together with Caption: its marks are already gone without the cues, so an ampersand
    // still in the text is meant literally and must not be taken for a mark.
    return painting.keyboardCues ? 0 : DT_NOPREFIX;
}

// Around the label's text (its lines' extent), as far as the control reaches.
static void DrawLabelFocus(HDC dc, const RECT& control, const RECT& label, const std::wstring& text,
                           UINT format, const ButtonPainting& painting) {
    UINT dpi = painting.dpi;
    RECT extent = label;
    // DT_CALCRECT draws nothing and only resizes the rectangle to the text.
    DrawTextW(dc, text.c_str(), int(text.size()), &extent, format | DT_CALCRECT);
    int textHeight = extent.bottom - extent.top;
    // A single line is centred in its room, while wrapped lines start at its top. For a text 15
    // high around a middle of 10, with scaled margins of 1, the outline runs from 10 - 7 - 1 = 2
    // to 10 - 7 + 15 + 1 = 19; adding the full height back keeps the odd pixel that halving drops.
    int middle = format & DT_SINGLELINE ? (label.top + label.bottom) / 2 : label.top + textHeight / 2;
    RECT outline{label.left - Scale(2, dpi), middle - textHeight / 2 - Scale(1, dpi),
                 std::min(extent.right + Scale(2, dpi), control.right),
                 middle - textHeight / 2 + textHeight + Scale(1, dpi)};
    outline.top = std::max(outline.top, control.top);
    outline.bottom = std::min(outline.bottom, control.bottom);
    DrawFrame(dc, outline, FocusOutlineColor(false, painting.palette), LineWidth(dpi));
}

void DrawPushButton(const NMCUSTOMDRAW& draw, HWND button, const ButtonPainting& painting) {
    HDC dc = draw.hdc;
    RECT r = draw.rc;
    ItemState state = StateOf(draw);
    UINT dpi = painting.dpi;
    const Palette& palette = painting.palette;
    bool primary = IsMarked(button, PrimaryButtonMark);
    // A disabled primary button takes the flat look, so the focus outline below uses the same test
    // to get the colour for the surface it lies on.
    if (primary && !state.disabled) {
        GradientLook look = PrimaryButtonLook(state, palette);
        FillGradient(dc, r, look.top, look.bottom);
        DrawFrame(dc, r, look.frame, LineWidth(dpi));
    } else {
        FlatLook look = PushButtonLook(state, palette);
        FillRect(dc, &r, SolidBrush(look.fill));
        DrawFrame(dc, r, look.frame, LineWidth(dpi));
    }
    if (ShowsFocus(state, painting)) {
        RECT outline = r;
        InflateRect(&outline, -Scale(3, dpi), -Scale(3, dpi));
        DrawFrame(dc, outline, FocusOutlineColor(primary && !state.disabled, palette), LineWidth(dpi));
    }
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    Selection selected(dc, primary ? painting.primaryFont.For(font) : font);
    SetTextColor(dc, PushButtonTextColor(state, primary, palette));
    SetBkMode(dc, TRANSPARENT);
    // Moved after the face and frame are drawn, so only the caption shifts when pressed.
    if (state.pressed) OffsetRect(&r, 0, 1);
    std::wstring text = Caption(button, 127, painting);
    DrawTextW(dc, text.c_str(), int(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | PrefixFormat(painting));
}

static void DrawRadioMark(HDC dc, const RECT& box, const ItemState& state, bool checked,
                          const ButtonPainting& painting) {
    // Declared before the selections that use it, so it is destroyed after them: GDI can't
    // properly delete a pen that is still selected into a DC.
    UniquePen ring(
        CreatePen(PS_SOLID, LineWidth(painting.dpi), CheckFrameColor(state, checked, painting.palette)));
    {
        Selection pen(dc, ring.get());
        Selection fill(dc, SolidBrush(painting.palette.boxFill));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
    if (!checked) return;
    // The dot is inset by a quarter of the box. For a box of 16, k is 4 and the ellipse spans 4 to
    // 13; the + 1 makes up for the pixel a shape loses at the right and bottom when drawn with the
    // null pen.
    int k = (box.right - box.left) / 4;
    Selection pen(dc, GetStockObject(NULL_PEN));
    Selection fill(dc, SolidBrush(RadioDotColor(state, painting.palette)));
    Ellipse(dc, box.left + k, box.top + k, box.right - k + 1, box.bottom - k + 1);
}

static void DrawCheckMark(HDC dc, const RECT& box, const ItemState& state, bool checked,
                          const ButtonPainting& painting) {
    const Palette& palette = painting.palette;
    int n = box.right - box.left;
    if (checked && !state.disabled) {
        GradientLook fill = CheckedBoxLook(palette);
        for (int i = 0; i < n; ++i)
            FillRow(dc, box.left, box.top + i, box.right, GradientRow(fill.top, fill.bottom, i, n));
    } else {
        FillRect(dc, &box, SolidBrush(palette.boxFill));
    }
    // Drawn after the fill, which covers the whole box and would hide the frame.
    DrawFrame(dc, box, CheckFrameColor(state, checked, palette), LineWidth(painting.dpi));
    if (!checked) return;
    UniquePen mark(CreatePen(PS_SOLID, CheckPenWidth(n), CheckMarkColor(state, palette)));
    Selection pen(dc, mark.get());
    auto points = CheckMarkPoints(n);
    for (POINT& point : points)
        point = {box.left + point.x, box.top + point.y};
    Polyline(dc, points.data(), int(points.size()));
}

// A wrapping box's rows are as high as a one-line box; any other control is one row.
static int RowHeight(HWND button, int height, UINT dpi) {
    // The smaller of the two, so a wrapping control lower than one row doesn't get a row that
    // reaches outside it.
    return IsMarked(button, WrapsMark) ? std::min(height, Scale(CheckRowHeight, dpi)) : height;
}

RECT CheckLabelRoom(const RECT& control, int rowHeight, UINT dpi) {
    // Has to agree with the box DrawCheckOrRadio places. With a box of 13 and a scaled margin of
    // 1, the label starts 1 + 13 + 6 = 20 pixels from the left, which leaves a gap of half a box.
    int n = CheckBoxSize(rowHeight);
    return {control.left + Scale(1, dpi) + n + n / 2, control.top, control.right, control.bottom};
}

int LabelLines(HDC dc, const std::wstring& text, int width) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    RECT extent{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
    // Rounds up to whole lines: with a line height of 15, an extent of 30 gives 44 / 15 = 2 and
    // one of 31 gives 45 / 15 = 3. Empty text still counts as one line, as does a font without
    // metrics.
    return metrics.tmHeight > 0 ? std::max(1, int((extent.bottom + metrics.tmHeight - 1) / metrics.tmHeight))
                                : 1;
}

// The label's format and, for a label on several lines, the room its lines start in: the first
// line sits in the first row where a one-line label would.
static UINT LabelFormat(HDC dc, HWND button, const std::wstring& text, RECT& label, int row) {
    if (!IsMarked(button, WrapsMark) || LabelLines(dc, text, label.right - label.left) == 1) {
        // The room is cut to the first row because DT_VCENTER centres in the whole rectangle. It
        // works only with DT_SINGLELINE, which is why the wrapped case below shifts the top by
        // hand: a row of 20 and a line of 15 start the text 2 pixels lower.
        label.bottom = label.top + row;
        return DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT;
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    label.top += (row - metrics.tmHeight) / 2;
    return DT_WORDBREAK | DT_END_ELLIPSIS | DT_LEFT;
}

void DrawCheckOrRadio(const NMCUSTOMDRAW& draw, HWND button, bool radio, const ButtonPainting& painting) {
    HDC dc = draw.hdc;
    RECT r = draw.rc;
    ItemState state = StateOf(draw);
    UINT dpi = painting.dpi;
    bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // The control's own drawing is skipped, so its whole area has to be filled with what lies
    // behind it before anything else is drawn.
    FillRect(dc, &r, SolidBrush(BackgroundUnder(painting.cards, button, painting.palette)));
    int row = RowHeight(button, r.bottom - r.top, dpi);
    int n = CheckBoxSize(row);
    RECT box{r.left + Scale(1, dpi), r.top + (row - n) / 2, r.left + Scale(1, dpi) + n,
             r.top + (row - n) / 2 + n};
    if (radio)
        DrawRadioMark(dc, box, state, checked, painting);
    else
        DrawCheckMark(dc, box, state, checked, painting);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0));
    // Selected before LabelFormat, which measures the text with the DC's current font.
    Selection selected(dc, font);
    SetTextColor(dc, CheckLabelColor(state, painting.palette));
    SetBkMode(dc, TRANSPARENT);
    std::wstring text = Caption(button, 255, painting);
    RECT label = CheckLabelRoom(r, row, dpi);
    // LabelFormat also changes label, so the text and the focus outline after it use the adjusted
    // room.
    UINT format = LabelFormat(dc, button, text, label, row) | PrefixFormat(painting);
    DrawTextW(dc, text.c_str(), int(text.size()), &label, format);
    if (ShowsFocus(state, painting)) DrawLabelFocus(dc, r, label, text, format, painting);
}

bool CheckLabelFits(HWND button, UINT dpi) {
    RECT r{};
    GetClientRect(button, &r);
    std::wstring text = WindowText(button, 255);
    WindowDc dc(button);
    Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    int row = RowHeight(button, r.bottom - r.top, dpi);
    RECT label = CheckLabelRoom(r, row, dpi);
    if (IsMarked(button, WrapsMark)) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.get(), &metrics);
        int lines = LabelLines(dc.get(), text, label.right - label.left);
        // The same offset for the first line as in LabelFormat. With a row of 20 and lines of 15,
        // two lines need 2 + 30 = 32 pixels of the control's height.
        return lines == 1 || (row - metrics.tmHeight) / 2 + lines * metrics.tmHeight <= r.bottom - r.top;
    }
    RECT extent{0, 0, 0, 0};
    DrawTextW(dc.get(), text.c_str(), int(text.size()), &extent, DT_CALCRECT | DT_SINGLELINE);
    return extent.right <= label.right - label.left;
}

CustomDrawAnswer OnCustomDraw(const NMHDR* header, const ButtonPainting& painting) {
    if (!header || header->code != UINT(NM_CUSTOMDRAW)) return {};
    wchar_t name[64] = {};
    GetClassNameW(header->hwndFrom, name, 64);
    // Other common controls send NM_CUSTOMDRAW too, so the class is checked before the style bits
    // are read as a button type.
    if (_wcsicmp(name, L"Button") != 0) return {};
    const auto& draw = *reinterpret_cast<const NMCUSTOMDRAW*>(header);
    // The painters draw everything in the one call before painting; the other stages keep the
    // default handling.
    if (draw.dwDrawStage != CDDS_PREPAINT) return {true, CDRF_DODEFAULT};
    HWND button = header->hwndFrom;
    switch (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: DrawPushButton(draw, button, painting); break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: DrawCheckOrRadio(draw, button, false, painting); break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: DrawCheckOrRadio(draw, button, true, painting); break;
    // Other button types, such as a group box or a three-state box, get an empty answer and are
    // not painted here.
    default: return {};
    }
    return {true, CDRF_SKIPDEFAULT};
}
