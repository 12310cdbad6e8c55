#pragma once
// Everything the setup window owns, in one object made with the window and found through it (its
// user data). Every field is the UI thread's (the thread that made the window) unless it says
// otherwise; the worker reaches the window only through the reports of services/report.h.
#include "services/unique.h"
#include "services/window_reports.h"
#include "ui/gdi.h"
#include "ui/job_signals.h"
#include "ui/layout.h"
#include "ui/log_pane.h"
#include "ui/theme.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

struct WindowState {
    // The message font of every control and the header's bold title, for WindowDpi; made before the
    // window and again at each change of DPI.
    UniqueFont UiFont;
    UniqueFont TitleFont;
    UINT WindowDpi = USER_DEFAULT_SCREEN_DPI;
    // The window's icons for a DPI other than the system's (the class has those).
    UniqueIcon BigIcon;
    UniqueIcon SmallIcon;
    // Where each control and card sits at 96 DPI; filled while the window is built. The window grows
    // below GrowthLine by `Growth` (96-DPI pixels) where the free-space check box needs a second line
    // in UiFont: worked out with the fonts.
    std::vector<Placement> Layout;
    int Growth = 0;
    // The cards, the header and the bitmap they are painted from.
    WindowBackdrop Backdrop;
    // The primary button's bold caption, kept between paints.
    BoldFont PrimaryFont;

    // Set from --update's folder when the window is made: start at once, ask nothing, start the
    // launcher after a success.
    bool AutoUpdate = false;
    // Whether the details pane is open; changed only through ShowDetails.
    bool DetailsShown = false;
    // The install folder's text as it was last checked for an install, and whether the window shows
    // that install (Update, the source not needed); changed only through CheckFolder and SetBusy.
    std::wstring CheckedFolder;
    bool InstallShown = false;
    // The colours the window paints with: the dark palette, or the system's in high contrast;
    // changed only through ApplyContrast.
    Palette Colors = DarkPalette;
    // From a job's start until its outcome arrives; changed only through SetBusy.
    std::atomic<bool> InstallRunning{false};
    // Whether focus is shown: always when the system says so, otherwise once the keyboard is used.
    bool KeyboardCues = false;
    // The control that had the keyboard when the window lost it; it gets it back when the window is
    // active again.
    HWND RememberedFocus = nullptr;
    // The close or cancel question is open; the window is closing (the job's outcome is no longer
    // shown).
    bool Asking = false;
    bool Closing = false;

    // The install worker: started here, joinable after its job until the next start or the closing
    // joins it. Its thread runs Install and touches only the two fields after it.
    std::thread Worker;
    // Set by the worker as its very last step, so that closing can wait for it while the window
    // still answers the messages the worker may wait on (the box of its question is the window's).
    UniqueHandle WorkerFinished;
    // Written by the worker (its own id while it runs the job, then 0), read here to answer its
    // question when the window closes.
    std::atomic<DWORD> WorkerThreadId{0};
    // When the last job started, in the time of the messages (a second click of a double-click is no
    // cancel), and its install folder as the job got it (whose setup.log the outcome names).
    DWORD StartedAt = 0;
    std::wstring JobFolder;

    // The job's reports taken from WindowReports that the window hasn't shown yet, in order; a turn
    // of taking them is under way (a box of the outcome runs a loop of its own); the outcome waits
    // while the close question is open.
    std::deque<WindowReport> Taken;
    bool Taking = false;
    bool OutcomeHeld = false;
    // The details pane's text, ahead of the control.
    LogPane Pane;
    // The taskbar, the power request and the flash of a job.
    WindowSignals Signals;
    // The text the tips show at the moment (the tip reads it after its question).
    std::wstring TipText;

    // Every message of the window, each to the function named for it; nothing throws out of it.
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
};
