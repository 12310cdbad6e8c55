#include "ui/theme.h"

#include "services/compat.h"
#include "ui/gdi.h"

#include <commctrl.h>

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

void ApplyControlTheme(HWND control) {
    std::wstring name = ClassName(control);
    SetWindowThemeFn setTheme = SetWindowThemeFunction();
    if (_wcsicmp(name.c_str(), L"Edit") == 0) {
        if (setTheme) setTheme(control, L"DarkMode_Explorer", nullptr);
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

static void PaintAccentLine(HDC dc, const RECT& rect) {
    int width = rect.right - rect.left;
    for (int i = 0; i < width; ++i) {
        SetPixel(dc, rect.left + i, rect.top, CardAccentPixel(0, i, width));
        SetPixel(dc, rect.left + i, rect.top + 1, CardAccentPixel(1, i, width));
    }
}

static void PaintCard(HDC dc, const Card& card, HPEN outline) {
    FillRect(dc, &card.rect, SolidBrush(ColorCard));
    {
        Selection pen(dc, outline);
        Selection noFill(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, card.rect.left, card.rect.top, card.rect.right, card.rect.bottom);
    }
    PaintAccentLine(dc, card.rect);
    std::wstring title = card.title;
    for (wchar_t& c : title)
        c = wchar_t(towupper(c));
    RECT titleRect{card.rect.left + 10, card.rect.top + 5, card.rect.right - 8, card.rect.top + 22};
    SetTextColor(dc, ColorAccent);
    DrawTextW(dc, title.c_str(), int(title.size()), &titleRect,
              DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
}

void PaintCards(HWND window, HDC dc, HFONT font) {
    LOGFONTW logFont{};
    GetObjectW(font, sizeof logFont, &logFont);
    logFont.lfWeight = FW_BOLD;
    logFont.lfHeight = CardTitleHeight(logFont.lfHeight);
    UniqueFont titleFont(CreateFontIndirectW(&logFont));
    UniquePen outline(CreatePen(PS_SOLID, 1, ColorBorder));
    Selection selectedFont(dc, titleFont.get());
    SetBkMode(dc, TRANSPARENT);
    for (const Card& card : Cards)
        if (card.parent == window) PaintCard(dc, card, outline.get());
}
