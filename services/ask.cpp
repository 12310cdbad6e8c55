#include "services/ask.h"

#include "services/caption.h"
#include "services/report.h"

// Asked from the job's thread: without taking the foreground the box would be active only within
// that thread, and the keys (Enter, Tab, the buttons' letters) would go to the window it disabled.
bool AskYesNo(const std::wstring& question) {
    return MessageBoxW(MainWindow, question.c_str(), SetupCaption,
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES;
}
