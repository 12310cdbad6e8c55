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
        int growth = 0;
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
        // A second line of the free-space box: 14 more pixels for the closed part, the pane as tall.
        {"open with a grown layout", 96, true, 100, {674, 228, 100}, 14},
        {"open with a grown layout, short of room", 96, true, 410, {560, 114, 410}, 14},
        {"open at 144 DPI at the bottom", 144, true, 1400, {738, 90, 732}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int workBottom = c.dpi == 96 ? 1000 : 1500;
        DetailsFit fit = FitDetails(c.shown, c.top, 30, 0, workBottom, c.dpi, c.growth);
        EXPECT_EQ(fit.clientHeight, c.fit.clientHeight);
        EXPECT_EQ(fit.paneHeight, c.fit.paneHeight);
        EXPECT_EQ(fit.top, c.fit.top);
        EXPECT_LE(fit.top + fit.clientHeight + 30, workBottom) << "the window leaves the work area";
    }
}

TEST(WindowRules, AWindowTallerThanTheWorkAreaKeepsItsTopInIt) {
    DetailsFit fit = FitDetails(true, 50, 30, 20, 300, 96, 0);
    EXPECT_EQ(fit.top, 20);
    EXPECT_EQ(fit.paneHeight, 60);
}

TEST(WindowRules, ALabelsSecondLineMovesWhatIsBelowIt) {
    struct Case {
        const char* name;
        RECT design, grown;
    };
    const Case cases[] = {
        {"above", {28, 284, 608, 304}, {28, 284, 608, 304}},
        {"the wrapping box", {28, 304, 618, 324}, {28, 304, 618, 338}},
        {"its card", {12, 264, 628, 350}, {12, 264, 628, 364}},
        {"below", {12, 394, 516, 410}, {12, 408, 516, 424}},
        {"starting at the line", {28, 324, 608, 344}, {28, 338, 608, 358}},
    };
    for (const Case& c : cases) {
        RECT grown = Grown(c.design, 14);
        EXPECT_TRUE(EqualRect(&grown, &c.grown)) << c.name;
    }
    // Each line past the first adds its height at 96 DPI, at least as much as the line when scaled.
    EXPECT_EQ(GrowthForLines(1, 13, 96), 0);
    EXPECT_EQ(GrowthForLines(2, 13, 96), 13);
    EXPECT_EQ(GrowthForLines(3, 13, 96), 26);
    for (UINT dpi : {120u, 144u, 192u})
        for (int line : {13, 16, 20, 25, 33})
            EXPECT_GE(Scale(GrowthForLines(2, line, dpi), dpi), line) << dpi << " " << line;
}
