#pragma once
#include "ui/gdi.h"

#include <atomic>
#include <thread>

// Window-mode state of the UI thread (MainWindow itself lives in services, which post to it).
extern UniqueFont UiFont;
extern UniqueFont TitleFont;
// Set by --update: start at once, ask nothing, start the launcher after a success.
extern bool AutoUpdate;
extern bool DetailsShown;
extern std::atomic<bool> InstallRunning;
// The install worker; joinable after its job until the next start or the closing joins it.
extern std::thread Worker;
