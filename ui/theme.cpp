/*
 * Gives the window and its controls their colours, and paints what has no window of its own
 * (background, icon, labels, cards) into one bitmap. WindowBackdrop::Paint is the way in: it has
 * Draw make the bitmap again when the DPI differs or the size is too small, then copies the area
 * asked for. The cards' rectangles serve twice, for painting the cards and for BackgroundAt, so
 * that a control's background matches what lies behind it. The brush cache is shared by the
 * drawing code and has no lock, so these calls belong on one thread.
 */
#include "ui/theme.h"

#include "services/compat.h"
#include "services/system_dlls.h"
#include "ui/controls.h"
#include "ui/layout.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <utility>

// The brushes live as long as the process: the window class's background is one of them.
static std::vector<std::pair<COLORREF, UniqueBrush>> BrushCache;

HBRUSH SolidBrush(COLORREF colour) {
    for (const auto& [cached, brush] : BrushCache)
        if (cached == colour) return brush.get();
    // The vector may move its entries as it grows, but callers hold the GDI handle itself, which
    // stays the same.
    BrushCache.emplace_back(colour, UniqueBrush(CreateSolidBrush(colour)));
    return BrushCache.back().second.get();
}

// The dark title bar and the dark control themes are niceties: where the system lacks the
// library or the function, the window keeps the system's look for that part, silently.
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

template <class Function> static Function LookUp(const wchar_t* library, const char* name) {
    HMODULE module = LoadSystemDll(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

static DwmSetWindowAttributeFn DwmSetWindowAttributeFunction() {
    // Looked up at the first call and kept, a null too, so a missing library isn't searched for
    // again.
    static const DwmSetWindowAttributeFn function =
        LookUp<DwmSetWindowAttributeFn>(L"dwmapi.dll", "DwmSetWindowAttribute");
    return function;
}

static SetWindowThemeFn SetWindowThemeFunction() {
    static const SetWindowThemeFn function = LookUp<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme");
    return function;
}

bool HighContrastOn() {
    wchar_t asked[4] = {};
    DWORD length = GetEnvironmentVariableW(L"GRAVELORN_SETUP_HIGH_CONTRAST", asked, 4);
    // The length leaves out the terminator, so exactly "0" or "1" passes; an unset variable gives
    // 0 and a longer value more than 1, and both leave the answer to the system.
    if (length == 1 && (asked[0] == L'0' || asked[0] == L'1')) return asked[0] == L'1';
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

void ApplyDarkTitleBar(HWND window, const Palette& palette) {
    DwmSetWindowAttributeFn set = DwmSetWindowAttributeFunction();
    if (!set) return;
    // DWMWA_COLOR_DEFAULT: the system's own colour.
    constexpr DWORD systemColour = 0xFFFFFFFF;
    const DWORD dark = palette.system ? 0 : 1;
    const std::pair<DWORD, DWORD> attributes[] = {
        {DWMWA_USE_IMMERSIVE_DARK_MODE, dark},
        {DwmaUseImmersiveDarkModeOld, dark},
        {DWMWA_CAPTION_COLOR, palette.system ? systemColour : ColorWindow},
        {DWMWA_BORDER_COLOR, palette.system ? systemColour : ColorAccent},
        {DWMWA_TEXT_COLOR, palette.system ? systemColour : ColorText},
    };
    // Each result is dropped, so an attribute the system refuses doesn't keep the others from
    // being set.
    for (const auto& [attribute, value] : attributes)
        set(window, attribute, &value, sizeof value);
}

static std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// A disabled edit draws its text in the system's grey whatever its parent answers; this one draws
// it as the parent's colour message says (the disabled colour), where the edit would.
static void PaintDisabledEdit(HWND edit) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(edit, &paint);
    RECT client{};
    GetClientRect(edit, &client);
    // Besides returning the brush, OnCtlColor sets the DC's text and background colours, so this
    // has to come before the text is drawn.
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageW(GetParent(edit), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(edit)));
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    std::wstring text(std::size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
    if (!text.empty()) {
        RECT format{};
        SendMessageW(edit, EM_GETRECT, 0, LPARAM(&format));
        LRESULT origin = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
        // The position is two signed 16-bit halves: text scrolled to the left starts at a negative
        // x, and 0xFFF6 has to be read as -10, not 65526. When the edit answers -1, the corner of
        // its formatting rectangle is used instead.
        int x = origin == -1 ? format.left : short(LOWORD(origin));
        int y = origin == -1 ? format.top : short(HIWORD(origin));
        Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &format, text.c_str(), UINT(text.size()), nullptr);
    }
    EndPaint(edit, &paint);
}

// Takes over the painting only while the edit is disabled; an enabled one paints itself. The
// subclass is taken off at the window's last message.
static LRESULT CALLBACK EditLook(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
    if (message == WM_PAINT && !IsWindowEnabled(edit)) {
        PaintDisabledEdit(edit);
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, EditLook, id);
    return DefSubclassProc(edit, message, wParam, lParam);
}

void ApplyControlTheme(HWND control, const Palette& palette) {
    std::wstring name = ClassName(control);
    SetWindowThemeFn setTheme = SetWindowThemeFunction();
    // Single-line edits also get EditLook for their disabled state; a class that is neither an
    // edit nor a progress bar is left as it is.
    if (_wcsicmp(name.c_str(), L"Edit") == 0) {
        // The dark scroll bar of the details pane; high contrast has the system's.
        if (setTheme) setTheme(control, palette.system ? nullptr : L"DarkMode_Explorer", nullptr);
        // Again when the colours change: the same subclass is only kept.
        if (!(GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE)) SetWindowSubclass(control, EditLook, 1, 0);
    } else if (_wcsicmp(name.c_str(), PROGRESS_CLASSW) == 0) {
        // Without visual styles the bar takes the colours below.
        if (setTheme) setTheme(control, NoVisualStyles, NoVisualStyles);
        SendMessageW(control, PBM_SETBARCOLOR, 0, LPARAM(palette.accent));
        SendMessageW(control, PBM_SETBKCOLOR, 0, LPARAM(palette.card));
    }
}

// Left and top edges belong to a card, right and bottom don't: with a card from 10 to 110, x = 10
// is on it and x = 110 is not. The parent is compared because each card's rectangle is in its own
// parent's coordinates. Where cards overlap, the first in the list decides.
COLORREF BackgroundAt(const std::vector<Card>& cards, HWND parent, POINT point, const Palette& palette) {
    for (const Card& card : cards)
        if (card.parent == parent && point.x >= card.rect.left && point.x < card.rect.right &&
            point.y >= card.rect.top && point.y < card.rect.bottom)
            return palette.card;
    return palette.window;
}

COLORREF BackgroundUnder(const std::vector<Card>& cards, HWND control, const Palette& palette) {
    HWND parent = GetParent(control);
    RECT rect{};
    GetWindowRect(control, &rect);
    // A RECT is laid out as two POINTs, so both corners go from screen to parent coordinates in
    // one call.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return BackgroundAt(cards, parent, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, palette);
}

CtlColorAnswer OnCtlColor(const std::vector<Card>& cards, const Palette& palette, UINT message, HDC dc,
                          HWND control) {
    COLORREF background;
    switch (message) {
    // An edit that is read-only or disabled sends WM_CTLCOLORSTATIC instead, so its background
    // comes from what lies under it.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: background = palette.card; break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: background = BackgroundUnder(cards, control, palette); break;
    default: return {};
    }
    COLORREF text =
        ControlTextColor(!IsWindowEnabled(control), false, IsMarked(control, DimTextMark), palette);
    SetTextColor(dc, text);
    // The same colour as the brush: the one goes behind the characters, the other fills the rest
    // of the control.
    SetBkColor(dc, background);
    SetBkMode(dc, OPAQUE);
    return {true, SolidBrush(background)};
}

// The frame grows inwards one pixel at a time: thickness 2 on (0, 0, 100, 50) outlines that
// rectangle, then (1, 1, 99, 49).
void DrawFrame(HDC dc, const RECT& rect, COLORREF colour, int thickness) {
    RECT inner = rect;
    for (int k = 0; k < thickness; ++k) {
        FrameRect(dc, &inner, SolidBrush(colour));
        InflateRect(&inner, -1, -1);
    }
}

namespace {

// Points outside the picture are dropped, since this writes straight to memory with no clipping by
// GDI. A COLORREF has red in its lowest byte and the bitmap has blue there, so the bytes are
// swapped: 0x00563412 is stored as 0x00123456.
void Put(Dib& picture, int x, int y, COLORREF colour) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    picture.bits[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] =
        std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// The two rows of the accent line, each as many pixels high as a line is wide at this DPI.
void DrawAccentLine(Dib& picture, const RECT& rect, UINT dpi, const Palette& palette) {
    int width = rect.right - rect.left;
    int thickness = LineWidth(dpi);
    // At a thickness of 2, row 0 fills the first two pixel rows from the card's top and row 1 the
    // next two.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < width; ++i) {
            COLORREF colour = CardAccentPixel(row, i, width, palette);
            for (int k = 0; k < thickness; ++k)
                Put(picture, rect.left + i, rect.top + row * thickness + k, colour);
        }
}

void DrawCards(const std::vector<Card>& cards, HWND window, HDC dc, Dib& picture, UINT dpi, HFONT font,
               const Palette& palette) {
    LOGFONTW logFont{};
    GetObjectW(font, sizeof logFont, &logFont);
    logFont.lfWeight = FW_BOLD;
    LONG height = CardTitleHeight(logFont.lfHeight);
    // A height that CardTitleHeight returns unchanged is already in pixels for this DPI and is
    // used as it is; a different one is scaled from 96 DPI. The two minus signs let Scale work on
    // a positive number, as font heights given by character size are negative.
    logFont.lfHeight = height == logFont.lfHeight ? height : -Scale(-height, dpi);
    UniqueFont titleFont(CreateFontIndirectW(&logFont));
    for (const Card& card : cards)
        if (card.parent == window) {
            FillRect(dc, &card.rect, SolidBrush(palette.card));
            DrawFrame(dc, card.rect, palette.border, LineWidth(dpi));
        }
    // GDI may still hold the fills and frames in its batch. They have to reach the bitmap before
    // DrawAccentLine writes its pixels directly, or they could land on top of the accent line.
    GdiFlush();
    for (const Card& card : cards)
        if (card.parent == window) DrawAccentLine(picture, card.rect, dpi, palette);
    Selection selectedFont(dc, titleFont.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ControlTextColor(false, true, false, palette));
    for (const Card& card : cards) {
        if (card.parent != window) continue;
        // A copy, so that the card keeps its title as it was given.
        std::wstring title = card.title;
        for (wchar_t& c : title)
            c = wchar_t(towupper(c));
        RECT titleRect{card.rect.left + Scale(10, dpi), card.rect.top + Scale(5, dpi),
                       card.rect.right - Scale(8, dpi), card.rect.top + Scale(22, dpi)};
        DrawTextW(dc, title.c_str(), int(title.size()), &titleRect,
                  DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    }
}

// As a static icon control draws it.
void DrawHeaderIcon(HDC dc, const RECT& design, UINT dpi) {
    RECT rect = ScaledRect(design, dpi);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // LoadImageW takes a size of 0 as the resource's own size, so an empty rectangle has to end
    // here to draw no icon.
    if (width <= 0 || height <= 0) return;
    UniqueIcon icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                  width, height, LR_DEFAULTCOLOR)));
    if (icon) DrawIconEx(dc, rect.left, rect.top, icon.get(), width, height, 0, nullptr, DI_NORMAL);
}

// As a static text control draws it (left-aligned, wrapped at words, on an opaque background).
void DrawLabels(const std::vector<Label>& labels, HDC dc, UINT dpi, HFONT uiFont, HFONT titleFont,
                const Palette& palette) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, palette.window);
    for (const Label& label : labels) {
        RECT rect = ScaledRect(label.design, dpi);
        Selection font(dc, label.title ? titleFont : uiFont);
        SetTextColor(dc, ControlTextColor(false, label.title, false, palette));
        DrawTextW(dc, label.text.c_str(), int(label.text.size()), &rect,
                  DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK);
    }
}

} // namespace

// Later steps paint over earlier ones: the fill, then the icon and the labels, the cards last. The
// old picture is given up at the start, so after a failed MakeDib there is none to copy from.
bool WindowBackdrop::Draw(HWND window, HDC reference, int width, int height, const Look& look) {
    picture_ = MakeDib(reference, width, height);
    if (!picture_.bits) return false;
    dpi_ = look.dpi;
    UniqueMemoryDc dc(CreateCompatibleDC(reference));
    if (!dc) return false;
    Selection selected(dc.get(), picture_.bitmap.get());
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, SolidBrush(look.palette.window));
    DrawHeaderIcon(dc.get(), HeaderIcon, look.dpi);
    DrawLabels(Labels, dc.get(), look.dpi, look.uiFont, look.titleFont, look.palette);
    DrawCards(Cards, window, dc.get(), picture_, look.dpi, look.uiFont, look.palette);
    GdiFlush();
    return true;
}

// Paint itself notices only a new DPI or a picture that is too small. After a change of fonts,
// growth or colours this has to be called, or the old picture stays; the DPI of 0 matches no real
// one and so forces the drawing.
void WindowBackdrop::Forget() {
    picture_ = Dib{};
    dpi_ = 0;
}

void WindowBackdrop::Paint(HWND window, HDC dc, const RECT& area, const Look& look) {
    RECT client{};
    GetClientRect(window, &client);
    // Made for the tallest the window gets, so that opening the details pane needs no new one.
    int width = std::max<int>(client.right, Scale(ClientWidth, look.dpi));
    int height = std::max<int>(client.bottom, ClientHeight(true, look.dpi, look.growth));
    // A picture larger than needed is kept, so shrinking the window draws nothing anew.
    if (dpi_ != look.dpi || picture_.width < width || picture_.height < height)
        Draw(window, dc, width, height, look);
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (!picture_.bits || !source) {
        FillRect(dc, &area, SolidBrush(look.palette.window));
        return;
    }
    Selection selected(source.get(), picture_.bitmap.get());
    // Picture and client area share their origin, so the same coordinates serve as source and
    // target.
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source.get(), area.left,
           area.top, SRCCOPY);
}
