#include "tests/ui/ui_driver.h"

#include "app/play.h"
#include "services/text.h"
#include "ui/controls.h"

#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

bool WaitUntil(const std::function<bool()>& condition, int seconds) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(seconds) * 1000; Sleep(50))
        if (condition()) return true;
    return condition();
}

static std::wstring BridgeExe() {
    return (BuildDir() / L"ui-bridge" / L"bin" / L"unixrun.exe").wstring();
}

int RunUnix(const std::vector<std::string>& args) {
    std::wstring commandLine = QuoteArgument(BridgeExe());
    for (const std::string& arg : args)
        commandLine += L" " + QuoteArgument(FromUtf8(arg));
    return int(RunProgram(commandLine).exitCode);
}

void MovePointer(int x, int y) {
    RunUnix({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void PointerAway() {
    MovePointer(2, 2);
}

void PressKey(const char* key) {
    RunUnix({"xdotool", "key", key});
}

COLORREF Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    std::uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Screenshot::Opaque() const {
    for (std::uint32_t p : pixels)
        if ((p >> 24) != 0xFF) return false;
    return !pixels.empty();
}

Screenshot LoadPng(const fs::path& file) {
    ComApartment com;
    Screenshot shot;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0, WICBitmapPaletteTypeCustom)))
        return shot;
    UINT width = 0, height = 0;
    converter->GetSize(&width, &height);
    shot.pixels.resize(size_t(width) * height);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(shot.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(shot.pixels.data()))))
        return {};
    shot.width = int(width);
    shot.height = int(height);
    return shot;
}

Screenshot TakeScreenshot(const std::string& name) {
    fs::create_directories(BuildDir() / L"ui-shots");
    std::string unixFile = std::string(GRAVELORN_BUILD_DIR) + "/ui-shots/" + name + ".png";
    if (RunUnix({"import", "-window", "root", unixFile}) != 0) return {};
    return LoadPng(BuildDir() / L"ui-shots" / FromUtf8(name + ".png"));
}

bool ShowsColour(const SetupWindow& setup, int x, int y, COLORREF colour, const std::string& name,
                 Screenshot& shot, int seconds) {
    return WaitUntil(
        [&] {
            shot = TakeScreenshot(name);
            return setup.Pixel(shot, x, y) == colour;
        },
        seconds);
}

std::string HexColour(COLORREF colour) {
    char text[16];
    snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

bool MessageBoxWindow::Has(int buttonId) const {
    HWND button = GetDlgItem(box, buttonId);
    return button && IsWindowVisible(button);
}

void MessageBoxWindow::Press(int buttonId) const {
    PostMessageW(GetDlgItem(box, buttonId), BM_CLICK, 0, 0);
    WaitUntil([&] { return !IsWindow(box); });
}

static std::wstring WindowText(HWND window) {
    wchar_t text[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, LPARAM(text), SMTO_NORMAL, 10000, nullptr);
    return text;
}

struct Search {
    DWORD processId;
    const wchar_t* className;
    const wchar_t* caption;
    HWND found;
};

static BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner != search->processId || wcscmp(name, search->className) != 0 || !IsWindowVisible(window))
        return TRUE;
    if (search->caption && WindowText(window) != search->caption) return TRUE;
    search->found = window;
    return FALSE;
}

static HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* caption) {
    Search search{processId, className, caption, nullptr};
    EnumWindows(MatchWindow, LPARAM(&search));
    return search.found;
}

static std::wstring CommandLine(const fs::path& exe, const std::vector<std::wstring>& args) {
    std::wstring commandLine = QuoteArgument(exe.wstring());
    for (const std::wstring& arg : args)
        commandLine += L" " + QuoteArgument(arg);
    return commandLine;
}

SetupWindow::SetupWindow(const std::vector<std::wstring>& args, const EnvironmentChanges& env,
                         const fs::path& exe)
    : child_(CommandLine(exe, args), {.environment = env, .piped = false}) {
    if (!child_.Started()) return;
    WaitUntil([&] {
        window_ = FindProcessWindow(child_.Id(), L"GravelornSetup", Caption);
        return window_ != nullptr || !Running();
    });
}

SetupWindow::~SetupWindow() = default;

bool SetupWindow::WaitForExit(DWORD& exitCode, int seconds) {
    return child_.WaitFor(DWORD(seconds) * 1000, exitCode);
}

HWND SetupWindow::Control(int id) const {
    return GetDlgItem(window_, id);
}

std::wstring SetupWindow::Text(int id) const {
    return WindowText(Control(id));
}

std::wstring SetupWindow::LongText(int id) const {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(Control(id), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 30000, &length);
    std::wstring text(size_t(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(Control(id), WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()), SMTO_NORMAL, 30000,
                        &copied);
    text.resize(size_t(copied));
    return text;
}

bool SetupWindow::Checked(int id) const {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(Control(id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 10000, &state);
    return state == BST_CHECKED;
}

bool SetupWindow::Enabled(int id) const {
    return IsWindowEnabled(Control(id));
}

bool SetupWindow::Visible(int id) const {
    return IsWindowVisible(Control(id));
}

SIZE SetupWindow::ClientSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
}

RECT SetupWindow::ClientRectOf(int id) const {
    RECT rect{};
    GetWindowRect(Control(id), &rect);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT SetupWindow::ClientToScreenPoint(int x, int y) const {
    POINT point{x, y};
    ClientToScreen(window_, &point);
    return point;
}

COLORREF SetupWindow::Pixel(const Screenshot& shot, int x, int y) const {
    POINT point = ClientToScreenPoint(x, y);
    return shot.At(point.x, point.y);
}

void SetupWindow::Click(int id) const {
    PostMessageW(Control(id), BM_CLICK, 0, 0);
}

void SetupWindow::ClickWithPointer(int id, int clicks) const {
    RECT rect = ClientRectOf(id);
    POINT middle = ClientToScreenPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    MovePointer(middle.x, middle.y);
    RunUnix({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
}

HWND SetupWindow::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
}

void SetupWindow::SetText(int id, const std::wstring& text) const {
    SendMessageTimeoutW(Control(id), WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_NORMAL, 10000, nullptr);
}

void SetupWindow::Close() const {
    PostMessageW(window_, WM_CLOSE, 0, 0);
}

bool SetupWindow::BoxShown() const {
    return FindProcessWindow(child_.Id(), L"#32770", Caption) != nullptr;
}

MessageBoxWindow SetupWindow::WaitForBox(int seconds) const {
    MessageBoxWindow found;
    WaitUntil(
        [&] {
            found.box = FindProcessWindow(child_.Id(), L"#32770", Caption);
            return found.box != nullptr;
        },
        seconds);
    if (found.box) found.text = WindowText(GetDlgItem(found.box, 0xFFFF));
    return found;
}

HWND SetupWindow::WaitForDialog(const wchar_t* caption, int seconds) const {
    HWND dialog = nullptr;
    WaitUntil(
        [&] {
            dialog = FindProcessWindow(child_.Id(), L"#32770", caption);
            return dialog != nullptr;
        },
        seconds);
    return dialog;
}

std::wstring ClickInstallAndAnswer(const SetupWindow& setup, int button, int seconds) {
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox(seconds);
    if (!box.box) {
        ADD_FAILURE() << "no message box after Install";
        return {};
    }
    if (!box.Has(button)) {
        ADD_FAILURE() << "no button " << button << " in the box \"" << ToUtf8(box.text) << "\"";
        return {};
    }
    box.Press(button);
    return box.text;
}
