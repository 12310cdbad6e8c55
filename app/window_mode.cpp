#include "app/window_mode.h"

#include "services/report.h"

int RunWindowMode(HINSTANCE, int, const std::vector<std::wstring>&) {
    MessageBoxW(
        nullptr,
        L"The setup window isn't part of this version yet. Run GravelornSetup --prepare --out <folder>.",
        SetupCaption, MB_ICONINFORMATION);
    return 0;
}
