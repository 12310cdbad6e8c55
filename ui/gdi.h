#pragma once
#include "services/unique.h"

#include <windows.h>

#include <cstdint>

// Owners for the GDI objects and device contexts of the window; brushes are not among them,
// because every brush comes from the theme's cache and lives as long as the process.
using UniqueFont = Unique<CloseWith<DeleteObject, 0, HFONT>>;
using UniquePen = Unique<CloseWith<DeleteObject, 0, HPEN>>;
using UniqueBitmap = Unique<CloseWith<DeleteObject, 0, HBITMAP>>;
using UniqueBrush = Unique<CloseWith<DeleteObject, 0, HBRUSH>>;
using UniqueMemoryDc = Unique<CloseWith<DeleteDC>>;
using UniqueIcon = Unique<CloseWith<DestroyIcon>>;

// A window's device context, released to that window at the end of the scope.
class WindowDc {
  public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }

  private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and selects the previous one back at the end.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
    ~Selection() { SelectObject(dc_, old_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// A top-down picture of 32-bit pixels (blue, green, red, a fourth byte GDI leaves 0) that can be
// written directly; empty (no bits) when it couldn't be made.
struct Dib {
    UniqueBitmap bitmap = UniqueBitmap();
    std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
};
Dib MakeDib(HDC reference, int width, int height);

// A bold copy of a font, made again only when the font it follows changes.
class BoldFont {
  public:
    HFONT For(HFONT base);

  private:
    UniqueFont bold_;
    HFONT madeFrom_ = nullptr;
};
