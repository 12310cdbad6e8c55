/*
 * Makes 32-bit bitmaps whose pixels can be written directly, and keeps a bold copy of a font.
 */
#include "ui/gdi.h"

Dib MakeDib(HDC reference, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores the top row first, so bits[0] is the top left pixel.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    Dib dib;
    void* bits = nullptr;
    dib.bitmap.reset(CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.bitmap) return dib;
    dib.bits = static_cast<std::uint32_t*>(bits);
    dib.width = width;
    dib.height = height;
    return dib;
}

HFONT BoldFont::For(HFONT base) {
    // Without the first test, a null base would match the initial madeFrom_ and no font would be
    // made.
    if (!bold_ || madeFrom_ != base) {
        LOGFONTW logFont{};
        GetObjectW(base ? base : GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
        logFont.lfWeight = FW_BOLD;
        bold_.reset(CreateFontIndirectW(&logFont));
        madeFrom_ = base;
    }
    return bold_.get();
}
