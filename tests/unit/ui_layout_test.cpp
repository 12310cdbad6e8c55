#include "ui/layout.h"

#include <gtest/gtest.h>

// A window with a 30-pixel frame in a work area from 0 to 1000 (at 144 DPI 0 to 1500).
TEST(WindowRules, AnOpenPaneGetsShorterBeforeTheWindowMovesUp) {
    struct Case {
        const char* name;
        UINT dpi;
        bool shown;
        int top;
        DetailsFit fit;
    };
    const Case cases[] = {
        {"closed with room", 96, false, 100, {422, 228, 100}},
        {"open with room", 96, true, 100, {660, 228, 100}},
        {"open, exactly fitting", 96, true, 310, {660, 228, 310}},
        // 1000 - 410 - 30 - 422 - 10: the window ends at the work area's bottom.
        {"open, one pane short of room", 96, true, 410, {560, 128, 410}},
        {"open, shortest pane fits exactly", 96, true, 478, {492, 60, 478}},
        {"open, not even the shortest pane fits", 96, true, 548, {492, 60, 478}},
        {"closed below the work area", 96, false, 900, {422, 228, 548}},
        {"open at 144 DPI with room", 144, true, 100, {990, 342, 100}},
        // 1500 - 700 - 30 - 633 - 15 at 144 DPI; the shortest pane there is 90.
        {"open at 144 DPI, short of room", 144, true, 700, {770, 122, 700}},
        {"open at 144 DPI at the bottom", 144, true, 1400, {738, 90, 732}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int workBottom = c.dpi == 96 ? 1000 : 1500;
        DetailsFit fit = FitDetails(c.shown, c.top, 30, 0, workBottom, c.dpi);
        EXPECT_EQ(fit.clientHeight, c.fit.clientHeight);
        EXPECT_EQ(fit.paneHeight, c.fit.paneHeight);
        EXPECT_EQ(fit.top, c.fit.top);
        EXPECT_LE(fit.top + fit.clientHeight + 30, workBottom) << "the window leaves the work area";
    }
}

TEST(WindowRules, AWindowTallerThanTheWorkAreaKeepsItsTopInIt) {
    DetailsFit fit = FitDetails(true, 50, 30, 20, 300, 96);
    EXPECT_EQ(fit.top, 20);
    EXPECT_EQ(fit.paneHeight, 60);
}
