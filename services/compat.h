#pragma once
// Workarounds for the mingw-w64 headers and for Wine, each with its reason.
#include <windows.h>

#include <string>

// mingw-w64's dwmapi.h predates these attribute numbers.
#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif
#ifndef DWMWA_BORDER_COLOR
#define DWMWA_BORDER_COLOR 34
#endif
#ifndef DWMWA_CAPTION_COLOR
#define DWMWA_CAPTION_COLOR 35
#endif
#ifndef DWMWA_TEXT_COLOR
#define DWMWA_TEXT_COLOR 36
#endif
// The pre-20H1 number of the immersive dark mode attribute.
inline constexpr DWORD DwmaUseImmersiveDarkModeOld = 19;

// MSVC's delayimp.h declares the delay-load hooks const, mingw-w64's doesn't; a definition must match.
#ifdef _MSC_VER
#define DelayLoadHookConst const
#else
#define DelayLoadHookConst
#endif

// Older mingw-w64 headers lack the full-content flag of PrintWindow.
#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

// Wine's PrintWindow paints a window's own drawing but none of its child controls, so a capture
// there composes the children itself; ntdll exports wine_get_version only under Wine.
inline bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// Wine's SetWindowTheme takes an empty theme name as "keep the theme"; a blank one switches the
// visual styles off there as on Windows.
inline constexpr wchar_t NoVisualStyles[] = L" ";

// Wine reads the X server's input only when a thread waits for messages (or after 200 messages
// without waiting), so a busy window asks it to look now; on Windows this returns at once.
inline void ReadPendingInput() {
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// Wine 8's DrawText underlines a mnemonic even with DT_HIDEPREFIX, so a caption whose underline is
// to be hidden is drawn (with DT_NOPREFIX) without its marks: "&&" stays one "&", "&x" is "x".
inline std::wstring WithoutMnemonicMarks(const std::wstring& text) {
    std::wstring plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}
