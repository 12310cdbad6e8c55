/*
 * Defines the window-mode globals; the flags start false, the thread idle.
 */
#include "ui/ui_state.h"

UniqueFont UiFont;
UniqueFont TitleFont;
bool AutoUpdate = false;
bool DetailsShown = false;
std::atomic<bool> InstallRunning{false};
std::thread Worker;
