#include "services/ask.h"

#include "services/caption.h"
#include "services/report.h"

bool AskYesNo(const std::wstring& question) {
    return MessageBoxW(MainWindow, question.c_str(), SetupCaption,
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}
