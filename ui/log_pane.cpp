#include "ui/log_pane.h"

#include <algorithm>

void LogPaneText::Resync(std::size_t length) {
    control_ = length;
    cut_ = 0;
    pending_.clear();
    pendingStart_ = 0;
}

std::size_t LogPaneText::Length() const {
    return control_ - cut_ + pending_.size() - pendingStart_;
}

bool LogPaneText::InStep() const {
    return cut_ == 0 && pendingStart_ == pending_.size();
}

void LogPaneText::ShedOldest() {
    std::size_t shed = LogPaneShed;
    std::size_t fromControl = std::min(shed, control_ - cut_);
    cut_ += fromControl;
    pendingStart_ += std::min(shed - fromControl, pending_.size() - pendingStart_);
}

void LogPaneText::Add(const std::wstring& line) {
    if (Length() > LogPaneLimit) ShedOldest();
    // Text shed from the waiting part is dropped once it is a good share of the buffer.
    if (pendingStart_ > 65536 && pendingStart_ * 2 > pending_.size()) {
        pending_.erase(0, pendingStart_);
        pendingStart_ = 0;
    }
    pending_ += line;
    pending_ += L"\r\n";
}

LogPaneText::Edit LogPaneText::NextEdit(std::size_t limit) {
    Edit edit;
    edit.cut = cut_;
    std::size_t take = std::min(limit, pending_.size() - pendingStart_);
    edit.text.assign(pending_, pendingStart_, take);
    pendingStart_ += take;
    if (pendingStart_ == pending_.size()) {
        pending_.clear();
        pendingStart_ = 0;
    }
    control_ = control_ - cut_ + take;
    cut_ = 0;
    return edit;
}

double NowMs() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / ticksPerMs;
}

void LogPane::Add(HWND pane, const std::wstring& line) {
    // Whatever the control holds when it is in step is where the next lines go.
    if (text_.InStep()) text_.Resync(std::size_t(GetWindowTextLengthW(pane)));
    text_.Add(line);
}

static bool PointerOver(HWND window) {
    POINT point{};
    if (!GetCursorPos(&point)) return true;
    HWND under = WindowFromPoint(point);
    return under && GetAncestor(under, GA_ROOT) == window;
}

static void Apply(HWND pane, const LogPaneText::Edit& edit) {
    if (edit.cut > 0) {
        SendMessageW(pane, EM_SETSEL, 0, LPARAM(edit.cut));
        SendMessageW(pane, EM_REPLACESEL, FALSE, LPARAM(L""));
    }
    if (edit.text.empty()) return;
    int length = GetWindowTextLengthW(pane);
    SendMessageW(pane, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(pane, EM_REPLACESEL, FALSE, LPARAM(edit.text.c_str()));
}

bool LogPane::Feed(HWND pane, double budgetMs) {
    if (text_.InStep()) return true;
    double start = NowMs();
    // A shown edit control takes text several times slower than a hidden one (Wine's lays out
    // each line with a device context of the window), so the pane is hidden while it takes text
    // (nothing paints meanwhile) unless it has the keyboard, which it would lose, or the pointer is
    // over the window, whose buttons would stop lighting up under it (Wine).
    bool visible = IsWindowVisible(pane);
    bool hidden = visible && GetFocus() != pane && !PointerOver(GetAncestor(pane, GA_ROOT));
    constexpr UINT quietly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    if (hidden)
        SetWindowPos(pane, nullptr, 0, 0, 0, 0, quietly | SWP_HIDEWINDOW);
    else if (visible)
        SendMessageW(pane, WM_SETREDRAW, FALSE, 0);
    do {
        double left = budgetMs - (NowMs() - start);
        std::size_t limit = std::size_t(std::max(4096.0, left * 1000.0 / microsecondsPerChar_));
        double before = NowMs();
        LogPaneText::Edit edit = text_.NextEdit(limit);
        Apply(pane, edit);
        double spent = NowMs() - before;
        if (edit.text.size() >= 4096)
            microsecondsPerChar_ = (microsecondsPerChar_ + spent * 1000.0 / double(edit.text.size())) / 2;
    } while (!text_.InStep() && NowMs() - start < budgetMs);
    if (hidden)
        SetWindowPos(pane, nullptr, 0, 0, 0, 0, quietly | SWP_SHOWWINDOW);
    else if (visible)
        SendMessageW(pane, WM_SETREDRAW, TRUE, 0);
    if (visible) RedrawWindow(pane, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
    return text_.InStep();
}
