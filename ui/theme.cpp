#include "ui/theme.h"

#include "services/compat.h"
#include "ui/dpi.h"
#include "ui/gdi.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <mutex>
#include <utility>

std::vector<Card> Cards;
static std::vector<std::pair<COLORREF, UniqueBrush>> BrushCache;

HBRUSH SolidBrush(COLORREF colour) {
    for (const auto& [cached, brush] : BrushCache)
        if (cached == colour) return brush.get();
    BrushCache.emplace_back(colour, UniqueBrush(CreateSolidBrush(colour)));
    return BrushCache.back().second.get();
}

// The dark title bar and the dark control themes are niceties: where the system lacks the
// library or the function, the window keeps the system's look for that part, silently.
using DwmSetWindowAttributeFn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

template <class Function> static Function LookUp(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryW(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

static DwmSetWindowAttributeFn DwmSetWindowAttributeFunction() {
    static std::once_flag once;
    static DwmSetWindowAttributeFn function = nullptr;
    std::call_once(
        once, [] { function = LookUp<DwmSetWindowAttributeFn>(L"dwmapi.dll", "DwmSetWindowAttribute"); });
    return function;
}

static SetWindowThemeFn SetWindowThemeFunction() {
    static std::once_flag once;
    static SetWindowThemeFn function = nullptr;
    std::call_once(once, [] { function = LookUp<SetWindowThemeFn>(L"uxtheme.dll", "SetWindowTheme"); });
    return function;
}

void ApplyDarkTitleBar(HWND window) {
    DwmSetWindowAttributeFn set = DwmSetWindowAttributeFunction();
    if (!set) return;
    const std::pair<DWORD, DWORD> attributes[] = {
        {DWMWA_USE_IMMERSIVE_DARK_MODE, 1}, {DwmaUseImmersiveDarkModeOld, 1},
        {DWMWA_CAPTION_COLOR, ColorWindow}, {DWMWA_BORDER_COLOR, ColorAccent},
        {DWMWA_TEXT_COLOR, ColorText},
    };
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
    auto brush =
        reinterpret_cast<HBRUSH>(SendMessageW(GetParent(edit), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(edit)));
    FillRect(dc, &client, brush ? brush : SolidBrush(ColorCard));
    std::wstring text(std::size_t(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(edit, text.data(), int(text.size()))));
    if (!text.empty()) {
        RECT format{};
        SendMessageW(edit, EM_GETRECT, 0, LPARAM(&format));
        LRESULT origin = SendMessageW(edit, EM_POSFROMCHAR, 0, 0);
        int x = origin == -1 ? format.left : short(LOWORD(origin));
        int y = origin == -1 ? format.top : short(HIWORD(origin));
        Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &format, text.c_str(), UINT(text.size()), nullptr);
    }
    EndPaint(edit, &paint);
}

static LRESULT CALLBACK EditLook(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR) {
    if (message == WM_PAINT && !IsWindowEnabled(edit)) {
        PaintDisabledEdit(edit);
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, EditLook, id);
    return DefSubclassProc(edit, message, wParam, lParam);
}

void ApplyControlTheme(HWND control) {
    std::wstring name = ClassName(control);
    SetWindowThemeFn setTheme = SetWindowThemeFunction();
    if (_wcsicmp(name.c_str(), L"Edit") == 0) {
        if (setTheme) setTheme(control, L"DarkMode_Explorer", nullptr);
        if (!(GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE)) SetWindowSubclass(control, EditLook, 1, 0);
    } else if (_wcsicmp(name.c_str(), PROGRESS_CLASSW) == 0) {
        // Without visual styles the bar takes the colours below.
        if (setTheme) setTheme(control, NoVisualStyles, NoVisualStyles);
        SendMessageW(control, PBM_SETBARCOLOR, 0, LPARAM(ColorAccent));
        SendMessageW(control, PBM_SETBKCOLOR, 0, LPARAM(ColorCard));
    }
}

void AddCard(HWND parent, const RECT& rect, const wchar_t* title) {
    Cards.push_back({parent, rect, title ? title : L""});
}

COLORREF BackgroundAt(const std::vector<Card>& cards, HWND parent, POINT point) {
    for (const Card& card : cards)
        if (card.parent == parent && point.x >= card.rect.left && point.x < card.rect.right &&
            point.y >= card.rect.top && point.y < card.rect.bottom)
            return ColorCard;
    return ColorWindow;
}

COLORREF BackgroundUnder(HWND control) {
    HWND parent = GetParent(control);
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return BackgroundAt(Cards, parent, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

CtlColorAnswer OnCtlColor(UINT message, HDC dc, HWND control) {
    COLORREF background;
    switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: background = ColorCard; break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: background = BackgroundUnder(control); break;
    default: return {};
    }
    COLORREF text = ControlTextColor(!IsWindowEnabled(control), GetPropW(control, L"frAccent") != nullptr,
                                     GetPropW(control, L"frDim") != nullptr);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    SetBkMode(dc, OPAQUE);
    return {true, SolidBrush(background)};
}

void DrawFrame(HDC dc, const RECT& rect, COLORREF colour, int thickness) {
    RECT inner = rect;
    for (int k = 0; k < thickness; ++k) {
        FrameRect(dc, &inner, SolidBrush(colour));
        InflateRect(&inner, -1, -1);
    }
}

std::vector<Label> Labels;
static RECT HeaderIconDesign{};

void AddLabel(const RECT& design, const wchar_t* text, bool title) {
    Labels.push_back({design, text ? text : L"", title});
}

void SetHeaderIcon(const RECT& design) {
    HeaderIconDesign = design;
}

namespace {

// The backdrop, and the DPI it was drawn for.
Dib Backdrop;
UINT BackdropDpi = 0;

void Put(Dib& picture, int x, int y, COLORREF colour) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    picture.bits[std::size_t(y) * std::size_t(picture.width) + std::size_t(x)] =
        std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// The two rows of the accent line, each as many pixels high as a line is wide at this DPI.
void DrawAccentLine(Dib& picture, const RECT& rect) {
    int width = rect.right - rect.left;
    int thickness = LineWidth();
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < width; ++i) {
            COLORREF colour = CardAccentPixel(row, i, width);
            for (int k = 0; k < thickness; ++k)
                Put(picture, rect.left + i, rect.top + row * thickness + k, colour);
        }
}

void DrawCards(HWND window, HDC dc, Dib& picture, HFONT font) {
    LOGFONTW logFont{};
    GetObjectW(font, sizeof logFont, &logFont);
    logFont.lfWeight = FW_BOLD;
    LONG height = CardTitleHeight(logFont.lfHeight);
    logFont.lfHeight = height == logFont.lfHeight ? height : -Scale(-height);
    UniqueFont titleFont(CreateFontIndirectW(&logFont));
    for (const Card& card : Cards)
        if (card.parent == window) {
            FillRect(dc, &card.rect, SolidBrush(ColorCard));
            DrawFrame(dc, card.rect, ColorBorder, LineWidth());
        }
    GdiFlush();
    for (const Card& card : Cards)
        if (card.parent == window) DrawAccentLine(picture, card.rect);
    Selection selectedFont(dc, titleFont.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorAccent);
    for (const Card& card : Cards) {
        if (card.parent != window) continue;
        std::wstring title = card.title;
        for (wchar_t& c : title)
            c = wchar_t(towupper(c));
        RECT titleRect{card.rect.left + Scale(10), card.rect.top + Scale(5), card.rect.right - Scale(8),
                       card.rect.top + Scale(22)};
        DrawTextW(dc, title.c_str(), int(title.size()), &titleRect,
                  DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    }
}

// As a static icon control draws it.
void DrawHeaderIcon(HDC dc) {
    RECT rect = ScaledRect(HeaderIconDesign);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    UniqueIcon icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                  width, height, LR_DEFAULTCOLOR)));
    if (icon) DrawIconEx(dc, rect.left, rect.top, icon.get(), width, height, 0, nullptr, DI_NORMAL);
}

// As a static text control draws it (left-aligned, wrapped at words, on an opaque background).
void DrawLabels(HDC dc, HFONT uiFont, HFONT titleFont) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ColorWindow);
    for (const Label& label : Labels) {
        RECT rect = ScaledRect(label.design);
        Selection font(dc, label.title ? titleFont : uiFont);
        SetTextColor(dc, ControlTextColor(false, label.title, false));
        DrawTextW(dc, label.text.c_str(), int(label.text.size()), &rect,
                  DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK);
    }
}

bool DrawBackdrop(HWND window, HDC reference, int width, int height, HFONT uiFont, HFONT titleFont) {
    Backdrop = MakeDib(reference, width, height);
    if (!Backdrop.bits) return false;
    BackdropDpi = WindowDpi;
    UniqueMemoryDc dc(CreateCompatibleDC(reference));
    if (!dc) return false;
    Selection selected(dc.get(), Backdrop.bitmap.get());
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, SolidBrush(ColorWindow));
    DrawHeaderIcon(dc.get());
    DrawLabels(dc.get(), uiFont, titleFont);
    DrawCards(window, dc.get(), Backdrop, uiFont);
    GdiFlush();
    return true;
}

} // namespace

void ForgetBackdrop() {
    Backdrop = Dib{};
    BackdropDpi = 0;
}

void PaintBackdrop(HWND window, HDC dc, const RECT& area, HFONT uiFont, HFONT titleFont) {
    RECT client{};
    GetClientRect(window, &client);
    // Made for the tallest the window gets, so that opening the details pane needs no new one.
    int width = std::max<int>(client.right, Scale(640));
    int height = std::max<int>(client.bottom, Scale(660));
    if (BackdropDpi != WindowDpi || Backdrop.width < width || Backdrop.height < height)
        DrawBackdrop(window, dc, width, height, uiFont, titleFont);
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (!Backdrop.bits || !source) {
        FillRect(dc, &area, SolidBrush(ColorWindow));
        return;
    }
    Selection selected(source.get(), Backdrop.bitmap.get());
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source.get(), area.left,
           area.top, SRCCOPY);
}
