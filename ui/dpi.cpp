#include "ui/dpi.h"

UINT WindowDpi = USER_DEFAULT_SCREEN_DPI;
bool KeyboardCues = false;

void SetWindowDpi(UINT dpi) {
    WindowDpi = dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int Scale(int value) {
    return MulDiv(value, int(WindowDpi), USER_DEFAULT_SCREEN_DPI);
}

RECT ScaledRect(int x, int y, int width, int height) {
    return {Scale(x), Scale(y), Scale(x + width), Scale(y + height)};
}

RECT ScaledRect(const RECT& design) {
    return {Scale(design.left), Scale(design.top), Scale(design.right), Scale(design.bottom)};
}

int LineWidth() {
    return WindowDpi >= 2 * USER_DEFAULT_SCREEN_DPI ? int(WindowDpi / USER_DEFAULT_SCREEN_DPI) : 1;
}

void SetKeyboardCues(bool shown) {
    KeyboardCues = shown;
}
