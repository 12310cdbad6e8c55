/*
 * Pins which background colour belongs under a point of a window and that brushes are shared by
 * colour.
 */
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Cards, BackgroundUnderAPointOnlyInsideItsOwnWindowsCards) {
    HWND window = reinterpret_cast<HWND>(0x10), other = reinterpret_cast<HWND>(0x20);
    // Right and bottom edges lie outside a card: x 627 is in, 628 is out. The other window's card
    // covers all the points, so ignoring the owner would show.
    std::vector<Card> cards = {{window, {12, 78, 628, 174}, L"A"}, {other, {0, 0, 640, 422}, L"B"}};
    struct Case {
        POINT point;
        COLORREF colour;
    };
    const Case cases[] = {
        {{12, 78}, ColorCard},     {{627, 173}, ColorCard},  {{628, 100}, ColorWindow},
        {{100, 174}, ColorWindow}, {{11, 100}, ColorWindow}, {{300, 10}, ColorWindow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackgroundAt(cards, window, c.point), c.colour) << c.point.x << "," << c.point.y;
}

TEST(Cards, OneBrushPerColour) {
    HBRUSH first = SolidBrush(RGB(1, 2, 3));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(SolidBrush(RGB(1, 2, 3)), first);
    EXPECT_NE(SolidBrush(RGB(3, 2, 1)), first);
}
