/*
 * Saves a window's client area as a PNG. The window prints itself into a 32-bit bitmap, on Wine
 * its visible children are then printed over it one by one, the pixels are made opaque, and WIC
 * encodes them. When the bitmap can't be made or the window can't be printed, it ends before the
 * output file is opened.
 */
#include "ui/capture.h"

#include "services/compat.h"
#include "ui/gdi.h"

#include <wincodec.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// Children bottom-most first, so that overlapping ones end up as the screen shows them.
std::vector<HWND> VisibleChildren(HWND window) {
    std::vector<HWND> children;
    // GetWindow goes from the top of the Z order down, so inserting each child at the front
    // reverses it.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) children.insert(children.begin(), child);
    return children;
}

void ComposeChild(HWND window, HDC target, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // Screen to client coordinates; the RECT is passed as its two corner points.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    UniqueMemoryDc dc(CreateCompatibleDC(target));
    UniqueBitmap bitmap(CreateCompatibleBitmap(target, width, height));
    // A child that can't get its own bitmap is left out, and the capture goes on with the others.
    if (!dc || !bitmap) return;
    // Declared after the bitmap and the device context, so it ends first: a bitmap must be
    // selected out before it is deleted.
    Selection selected(dc.get(), bitmap.get());
    PrintWindow(child, dc.get(), 0);
    BitBlt(target, rect.left, rect.top, width, height, dc.get(), 0, 0, SRCCOPY);
}

bool Render(HWND window, Dib& pixels) {
    WindowDc screen(window);
    UniqueMemoryDc dc(CreateCompatibleDC(screen.get()));
    if (!dc) return false;
    Selection selected(dc.get(), pixels.bitmap.get());
    bool printed = PrintWindow(window, dc.get(), PW_CLIENTONLY | PW_RENDERFULLCONTENT);
    if (printed && RunningOnWine())
        for (HWND child : VisibleChildren(window))
            ComposeChild(window, dc.get(), child);
    // GDI may still hold batched drawing; it has to be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    return printed;
}

// WIC's identifiers as its headers give them, defined here instead of linked from libuuid.
constexpr CLSID WicFactoryClass = {
    0xcacaf262, 0x9370, 0x4615, {0xa1, 0x3b, 0x9f, 0x55, 0x39, 0xda, 0x4c, 0x0a}};
constexpr GUID PngContainer = {0x1b7cfaf4, 0x713f, 0x473c, {0xbb, 0xcd, 0x61, 0x37, 0x42, 0x5f, 0xae, 0xaf}};
constexpr GUID Bgra32 = {0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};

bool Encode(const Dib& pixels, const std::wstring& path) {
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    // Four bytes a pixel, so rows need no padding: 800 x 600 gives a stride of 3200 and a size of
    // 1920000.
    UINT stride = UINT(pixels.width) * 4;
    UINT size = stride * UINT(pixels.height);
    WICPixelFormatGUID format = Bgra32;
    // Each call needs the ones before it, and the first failure skips the rest. SetPixelFormat may
    // put another format into `format`, so it is compared again before the raw pixels are written.
    // The frame is committed before the encoder, which finishes the file.
    return SUCCEEDED(
               CoCreateInstance(WicFactoryClass, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
           SUCCEEDED(factory->CreateStream(&stream)) &&
           SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(PngContainer, nullptr, &encoder)) &&
           SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(UINT(pixels.width), UINT(pixels.height))) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) && format == Bgra32 &&
           SUCCEEDED(
               frame->WritePixels(UINT(pixels.height), stride, size, reinterpret_cast<BYTE*>(pixels.bits))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

bool CaptureWindowPng(HWND window, const std::wstring& path) {
    RECT client{};
    GetClientRect(window, &client);
    Dib pixels;
    {
        WindowDc screen(window);
        pixels = MakeDib(screen.get(), client.right, client.bottom);
    }
    if (!pixels.bits || !Render(window, pixels)) return false;
    std::size_t count = std::size_t(pixels.width) * std::size_t(pixels.height);
    // GDI leaves the fourth byte 0, which the encoder would take as fully transparent: 0x00336699
    // becomes 0xFF336699.
    for (std::size_t i = 0; i < count; ++i)
        pixels.bits[i] |= 0xFF000000u;
    return Encode(pixels, path);
}
