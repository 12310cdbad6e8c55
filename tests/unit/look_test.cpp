#include "ui/look.h"

#include <gtest/gtest.h>

TEST(CardLook, AccentLineRunsFromAccentToBorder) {
    struct Case {
        int row, i, width;
        COLORREF colour;
    };
    const Case cases[] = {
        {0, 0, 616, RGB(0xCC, 0x12, 0x12)},
        {0, 615, 616, RGB(0x4A, 0x26, 0x26)},
        {1, 0, 616, RGB(0x6A, 0x14, 0x14)},
        {1, 615, 616, RGB(0x1B, 0x16, 0x16)},
        {0, 0, 2, RGB(0xCC, 0x12, 0x12)},
        {0, 1, 2, RGB(0x4A, 0x26, 0x26)},
        // 1.4 * 100 / 615 = 0.2276...: red 204 - 29.59 = 174.4, green 18 + 4.55 = 22.55.
        {0, 100, 616, RGB(174, 22, 22)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardAccentPixel(c.row, c.i, c.width), c.colour) << c.row << " " << c.i << " " << c.width;
    EXPECT_EQ(CardTitleHeight(-12), -12);
    EXPECT_EQ(CardTitleHeight(-15), -15);
    EXPECT_EQ(CardTitleHeight(16), -12);
    EXPECT_EQ(CardTitleHeight(0), -12);
}

TEST(ButtonLook, PrimaryGradientByState) {
    struct Case {
        ItemState state;
        COLORREF top, bottom, frame;
    };
    const Case cases[] = {
        {{}, RGB(0xC4, 0x14, 0x12), RGB(0x70, 0x04, 0x04), RGB(0x78, 0x1E, 0x00)},
        {{.hot = true}, RGB(0xEC, 0x28, 0x22), RGB(0x8C, 0x08, 0x08), RGB(0xFF, 0xE2, 0xA0)},
        {{.pressed = true}, RGB(0x60, 0x04, 0x04), RGB(0x3C, 0x02, 0x02), RGB(0x78, 0x1E, 0x00)},
        {{.pressed = true, .hot = true}, RGB(0x60, 0x04, 0x04), RGB(0x3C, 0x02, 0x02), RGB(0xFF, 0xE2, 0xA0)},
        {{.focused = true}, RGB(0xC4, 0x14, 0x12), RGB(0x70, 0x04, 0x04), RGB(0x78, 0x1E, 0x00)},
    };
    for (const Case& c : cases) {
        GradientLook look = PrimaryButtonLook(c.state);
        EXPECT_EQ(look.top, c.top);
        EXPECT_EQ(look.bottom, c.bottom);
        EXPECT_EQ(look.frame, c.frame);
        EXPECT_EQ(GradientRow(look.top, look.bottom, 0, 28), c.top);
        EXPECT_EQ(GradientRow(look.top, look.bottom, 27, 28), c.bottom);
    }
    // Row 9 of 28: t = 1/3, so red 196 - 28 = 168, green 20 - 5.33 = 14.67, blue 18 - 4.67 = 13.33.
    EXPECT_EQ(GradientRow(RGB(0xC4, 0x14, 0x12), RGB(0x70, 0x04, 0x04), 9, 28), RGB(168, 14, 13));
    EXPECT_EQ(GradientRow(RGB(0, 0, 0), RGB(255, 255, 255), 0, 1), RGB(0, 0, 0));
    EXPECT_EQ(GradientRow(RGB(0, 0, 0), RGB(255, 255, 255), 1, 2), RGB(255, 255, 255));
}

TEST(ButtonLook, FlatButtonsFirstMatchingRow) {
    struct Case {
        ItemState state;
        COLORREF fill, frame;
    };
    const Case cases[] = {
        {{}, RGB(0x26, 0x22, 0x1F), ColorBorder},
        {{.focused = true}, RGB(0x26, 0x22, 0x1F), ColorAccent},
        {{.hot = true}, RGB(0x2E, 0x1E, 0x1E), ColorAccent},
        {{.pressed = true}, RGB(0x46, 0x26, 0x12), ColorBorder},
        {{.pressed = true, .hot = true}, RGB(0x46, 0x26, 0x12), ColorAccent},
        {{.pressed = true, .focused = true}, RGB(0x46, 0x26, 0x12), ColorAccent},
        {{.pressed = true, .disabled = true, .hot = true}, ColorCard, ColorBorder},
    };
    for (const Case& c : cases) {
        FlatLook look = PushButtonLook(c.state);
        EXPECT_EQ(look.fill, c.fill);
        EXPECT_EQ(look.frame, c.frame);
    }
    EXPECT_EQ(PushButtonTextColor({.disabled = true}, true), ColorDisabledText);
    EXPECT_EQ(PushButtonTextColor({}, true), ColorBrightText);
    EXPECT_EQ(PushButtonTextColor({.hot = true}, false), ColorText);
}

TEST(CheckLook, BoxGeometry) {
    struct Case {
        int height, box, pen;
        std::array<POINT, 3> mark;
    };
    const Case cases[] = {
        {20, 14, 2, {{{3, 7}, {5, 10}, {10, 4}}}},
        {30, 21, 3, {{{4, 10}, {8, 15}, {16, 6}}}},
        {10, 12, 2, {{{2, 6}, {5, 8}, {9, 3}}}},
        {16, 12, 2, {{{2, 6}, {5, 8}, {9, 3}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckBoxSize(c.height), c.box) << c.height;
        EXPECT_EQ(CheckPenWidth(c.box), c.pen) << c.height;
        auto mark = CheckMarkPoints(c.box);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(mark[i].x, c.mark[i].x) << c.height << " point " << i;
            EXPECT_EQ(mark[i].y, c.mark[i].y) << c.height << " point " << i;
        }
    }
    EXPECT_EQ(GradientRow(CheckedBoxTop, CheckedBoxBottom, 0, 14), RGB(0xF0, 0x3A, 0x30));
    EXPECT_EQ(GradientRow(CheckedBoxTop, CheckedBoxBottom, 13, 14), RGB(0xCC, 0x12, 0x12));
}

TEST(CheckLook, ColoursByState) {
    struct Case {
        ItemState state;
        bool checked;
        COLORREF frame, mark, dot, label;
    };
    const Case cases[] = {
        {{}, false, ColorBorder, ColorBrightText, ColorAccent, ColorText},
        {{}, true, ColorAccent, ColorBrightText, ColorAccent, ColorText},
        {{.focused = true}, false, ColorAccent, ColorBrightText, ColorAccent, ColorText},
        {{.hot = true}, false, ColorAccent, ColorBrightText, ColorAccent, RGB(0xFF, 0xEC, 0xD6)},
        {{.disabled = true, .hot = true},
         true,
         ColorBorder,
         ColorDisabledText,
         ColorDisabledText,
         ColorDisabledText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckFrameColor(c.state, c.checked), c.frame);
        EXPECT_EQ(CheckMarkColor(c.state), c.mark);
        EXPECT_EQ(RadioDotColor(c.state), c.dot);
        EXPECT_EQ(CheckLabelColor(c.state), c.label);
    }
}

TEST(ControlColours, DisabledComesFirst) {
    struct Case {
        bool disabled, accent, dim;
        COLORREF text;
    };
    const Case cases[] = {
        {false, false, false, ColorText},       {false, true, false, ColorAccent},
        {false, false, true, ColorDimText},     {true, true, false, ColorDisabledText},
        {true, false, true, ColorDisabledText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlTextColor(c.disabled, c.accent, c.dim), c.text);
}
