// A move to a monitor of another DPI: Wine 8 never sends WM_DPICHANGED, so the test sends it to a
// real window of this process, as Windows would, and looks at the layout, the fonts and the paint.
#include "services/report.h"
#include "tests/ui/in_process_window.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Placed {
    int id;
    RECT design; // at 96 DPI
};
const Placed Placements[] = {
    {IDC_SOURCE_ISO, {28, 98, 178, 118}},       {IDC_SOURCE_PATH, {28, 122, 516, 145}},
    {IDC_FOLDER_BROWSE, {524, 203, 612, 228}},  {IDC_FREE_SPACE, {28, 304, 618, 324}},
    {IDC_INSTALL, {530, 359, 628, 387}},        {IDC_PROGRESS, {12, 394, 516, 410}},
    {IDC_DETAILS_TOGGLE, {524, 390, 628, 414}}, {IDC_DETAILS_LOG, {12, 422, 628, 650}},
};

int At(int value, UINT dpi) {
    return MulDiv(value, int(dpi), 96);
}

RECT ClientRectOf(int id) {
    RECT rect{};
    GetWindowRect(GetDlgItem(MainWindow, id), &rect);
    MapWindowPoints(nullptr, MainWindow, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LONG FontHeightOf(int id) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(GetDlgItem(MainWindow, id), WM_GETFONT, 0, 0)),
               sizeof font, &font);
    return font.lfHeight;
}

LONG MessageFontHeight(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    return metrics.lfMessageFont.lfHeight;
}

} // namespace

TEST(DpiChange, TheWindowLaysItselfOutAgainForTheNewDpi) {
    InProcessWindow window;
    ASSERT_TRUE(window.Made());
    RECT original{};
    GetWindowRect(MainWindow, &original);
    const WindowState& state = window.State();
    for (UINT dpi : {144u, 192u, 96u}) {
        SCOPED_TRACE(dpi);
        SIZE size{};
        ASSERT_TRUE(SendMessageW(MainWindow, WM_GETDPISCALEDSIZE, dpi, LPARAM(&size)));
        RECT suggested{original.left + 10, original.top + 20, original.left + 10 + size.cx,
                       original.top + 20 + size.cy};
        if (dpi == 96) suggested = original;
        SendMessageW(MainWindow, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&suggested));
        PumpUntil([] { return true; });
        RECT window{};
        GetWindowRect(MainWindow, &window);
        EXPECT_EQ(window.left, suggested.left);
        // Moved up only as far as the screen needs.
        EXPECT_EQ(window.top, std::min<LONG>(suggested.top, GetSystemMetrics(SM_CYSCREEN) - size.cy));
        EXPECT_EQ(window.right - window.left, size.cx) << "the size the window asked for";
        EXPECT_EQ(window.bottom - window.top, size.cy);
        // Below the free-space box's second line everything moves down by it, in the new font.
        int growth = state.Growth;
        EXPECT_GT(growth, 0);
        for (const Placed& placed : Placements) {
            RECT rect = ClientRectOf(placed.id), design = Grown(placed.design, growth);
            EXPECT_EQ(rect.left, At(design.left, dpi)) << placed.id;
            EXPECT_EQ(rect.top, At(design.top, dpi)) << placed.id;
            EXPECT_EQ(rect.right, At(design.right, dpi)) << placed.id;
            EXPECT_EQ(rect.bottom, At(design.bottom, dpi)) << placed.id;
        }
        EXPECT_EQ(FontHeightOf(IDC_SHORTCUT), MessageFontHeight(dpi));
        // The cards are painted at their new place: the corner of the first one and the window
        // left of it.
        EXPECT_EQ(HexColour(PaintedPixel(At(12, dpi), At(78, dpi))), HexColour(ColorAccent));
        EXPECT_EQ(HexColour(PaintedPixel(At(12, dpi) - 1, At(78, dpi))), HexColour(ColorWindow));
    }
    RECT back{};
    GetWindowRect(MainWindow, &back);
    EXPECT_TRUE(EqualRect(&back, &original)) << "back at 96 DPI the window is as it was";
}
