#include "tests/ui/ui_driver.h"
#include "services/text.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <commctrl.h>

#include <functional>

#include <gtest/gtest.h>

TEST(WindowLayout, ControlsInOrderWithTheirGeometryAndTexts) {
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // The free-space box takes a second line in Wine's font (the window grows by it below the box);
    // with the font of Windows 10 it fits on one.
    const int g = setup.Growth();
    EXPECT_GT(g, 0);
    struct Row {
        int id;
        const wchar_t* className;
        const wchar_t* text; // null: not compared
        RECT rect;
    };
    // The header's icon, title and description are painted by the window itself: no controls. Each
    // field has a hidden label with its card's title right before it, for screen readers.
    const Row rows[] = {
        {IDC_SOURCE_ISO, L"Button", L"&Disc image (.iso)", {28, 98, 178, 118}},
        {IDC_SOURCE_FOLDER, L"Button", L"&Extracted disc folder", {190, 98, 380, 118}},
        {0, L"Static", L"Your copy of Gravelorn", {0, 0, 0, 0}},
        {IDC_SOURCE_PATH, L"Edit", L"", {28, 122, 516, 145}},
        {IDC_SOURCE_BROWSE, L"Button", L"B&rowse...", {524, 121, 612, 146}},
        {IDC_SOURCE_HINT,
         L"Static",
         L"A dump of your own Xbox 360 disc of Gravelorn (2010).",
         {28, 150, 616, 168}},
        {0, L"Static", L"Install folder", {0, 0, 0, 0}},
        {IDC_FOLDER_PATH, L"Edit", L"C:\\Gravelorn-Ashvane", {28, 204, 516, 227}},
        {IDC_FOLDER_BROWSE, L"Button", L"Br&owse...", {524, 203, 612, 228}},
        {IDC_SPACE_HINT, L"Static", nullptr, {28, 232, 616, 250}},
        {IDC_SHORTCUT, L"Button", L"Add a desktop &shortcut to the launcher", {28, 284, 608, 304}},
        {IDC_FREE_SPACE,
         L"Button",
         L"&Free up space: delete the build tools and leftovers (2-4 GB; the next update gets them again "
         L"and takes longer)",
         {28, 304, 618, 324 + g}},
        {IDC_DELETE_ISO,
         L"Button",
         L"De&lete the disc image once it's extracted (the game doesn't need it)",
         {28, 324 + g, 608, 344 + g}},
        {IDC_STATUS, L"Static", L"Ready.", {12, 358 + g, 422, 392 + g}},
        {IDC_PLAY, L"Button", L"Play", {434, 359 + g, 524, 387 + g}},
        {IDC_INSTALL, L"Button", L"&Install", {530, 359 + g, 628, 387 + g}},
        {IDC_PROGRESS, L"msctls_progress32", nullptr, {12, 394 + g, 516, 410 + g}},
        {IDC_OPEN_LOG, L"Button", L"Open log", {420, 390 + g, 516, 414 + g}},
        {IDC_DETAILS_TOGGLE, L"Button", L"Show details", {524, 390 + g, 628, 414 + g}},
        {IDC_DETAILS_LOG, L"Edit", L"", {12, 422 + g, 628, 650 + g}},
    };
    HWND child = GetWindow(setup.Window(), GW_CHILD);
    for (const Row& row : rows) {
        ASSERT_NE(child, nullptr) << "missing control " << row.id;
        EXPECT_EQ(GetDlgCtrlID(child), row.id);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        EXPECT_EQ(_wcsicmp(name, row.className), 0) << row.id;
        if (row.text) {
            wchar_t text[512] = {};
            SendMessageW(child, WM_GETTEXT, 512, LPARAM(text));
            EXPECT_STREQ(text, row.text) << row.id;
        }
        RECT rect{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, setup.Window(), reinterpret_cast<POINT*>(&rect), 2);
        if (row.id != 0) {
            EXPECT_EQ(rect.left, row.rect.left) << row.id;
            EXPECT_EQ(rect.top, row.rect.top) << row.id;
            EXPECT_EQ(rect.right, row.rect.right) << row.id;
            EXPECT_EQ(rect.bottom, row.rect.bottom) << row.id;
        } else {
            EXPECT_FALSE(IsWindowVisible(child)) << ToUtf8(row.text);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more controls than expected";

    EXPECT_EQ(setup.ClientSize().cx, 640);
    EXPECT_EQ(setup.ClientSize().cy, 422 + g);
    EXPECT_TRUE(setup.Checked(IDC_SOURCE_ISO));
    EXPECT_FALSE(setup.Checked(IDC_SOURCE_FOLDER));
    EXPECT_TRUE(setup.Checked(IDC_SHORTCUT));
    EXPECT_FALSE(setup.Checked(IDC_FREE_SPACE));
    EXPECT_FALSE(setup.Checked(IDC_DELETE_ISO));
    EXPECT_FALSE(setup.Visible(IDC_PLAY));
    EXPECT_FALSE(setup.Visible(IDC_DETAILS_LOG));
    EXPECT_FALSE(setup.Visible(IDC_OPEN_LOG));
    for (int id :
         {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_DELETE_ISO, IDC_INSTALL})
        EXPECT_TRUE(setup.Enabled(id)) << id;
    std::wstring hint = setup.Text(IDC_SPACE_HINT);
    EXPECT_NE(hint.find(L" free on that drive; about 8 GB is needed (4 GB once the disc is extracted)."),
              std::wstring::npos)
        << ToUtf8(hint);
    EXPECT_EQ(SendMessageW(setup.Control(IDC_PROGRESS), PBM_GETPOS, 0, 0), 0);

    // A third of the free height from the top, centred across.
    RECT window{};
    GetWindowRect(setup.Window(), &window);
    EXPECT_EQ(window.left, (GetSystemMetrics(SM_CXSCREEN) - (window.right - window.left)) / 2);
    EXPECT_EQ(window.top, (GetSystemMetrics(SM_CYSCREEN) - (window.bottom - window.top)) / 3);
}

TEST(WindowLayout, DetailsToggleGrowsAndShrinksTheWindow) {
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    RECT before{};
    GetWindowRect(setup.Window(), &before);
    setup.Click(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }));
    EXPECT_EQ(setup.ClientSize().cx, 640);
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(660));
    EXPECT_TRUE(setup.Visible(IDC_DETAILS_LOG));
    // "Open log" comes with the pane, where the progress bar makes room for it.
    EXPECT_TRUE(setup.Visible(IDC_OPEN_LOG));
    RECT bar = setup.ClientRectOf(IDC_PROGRESS), openLog = setup.ClientRectOf(IDC_OPEN_LOG);
    EXPECT_LT(bar.right, openLog.left);
    RECT after{};
    GetWindowRect(setup.Window(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    setup.Click(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Show details"; }));
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(422));
    EXPECT_FALSE(setup.Visible(IDC_DETAILS_LOG));
    EXPECT_FALSE(setup.Visible(IDC_OPEN_LOG));
    EXPECT_EQ(setup.ClientRectOf(IDC_PROGRESS).right, 516);
}

TEST(WindowLayout, SourceRadioButtonsSwitchTheHintAndEmptyThePath) {
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_SOURCE_PATH, L"D:\\disc.iso");
    setup.Click(IDC_DELETE_ISO);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_DELETE_ISO); }));
    setup.Click(IDC_SOURCE_FOLDER);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_FOLDER); }));
    EXPECT_EQ(setup.Text(IDC_SOURCE_HINT), L"The folder with default.xex and the resources folder (from "
                                           L"extract-xiso, Xenia, etc.). It's copied.");
    EXPECT_EQ(setup.Text(IDC_SOURCE_PATH), L"");
    EXPECT_FALSE(setup.Enabled(IDC_DELETE_ISO));
    EXPECT_FALSE(setup.Checked(IDC_DELETE_ISO));
    setup.SetText(IDC_SOURCE_PATH, L"D:\\disc");
    setup.Click(IDC_SOURCE_ISO);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_SOURCE_ISO); }));
    EXPECT_EQ(setup.Text(IDC_SOURCE_HINT), L"A dump of your own Xbox 360 disc of Gravelorn (2010).");
    EXPECT_EQ(setup.Text(IDC_SOURCE_PATH), L"");
    EXPECT_TRUE(setup.Enabled(IDC_DELETE_ISO));
    // Clicking the radio button that is already chosen empties the path too.
    setup.SetText(IDC_SOURCE_PATH, L"D:\\other.iso");
    setup.Click(IDC_SOURCE_ISO);
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_SOURCE_PATH).empty(); }));
}

TEST(WindowLayout, ClosingWhenIdleAsksNothing) {
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.Close();
    DWORD code = 0;
    ASSERT_TRUE(setup.WaitForExit(code));
    EXPECT_EQ(code, 0u);
}

static HWND FocusOf(const SetupWindow& setup) {
    return setup.Focus();
}

TEST(Keyboard, TabWalksTheControlsInCreationOrder) {
    MovePointer(2, 2);
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    // Clicking the window's background gives it the keyboard, as a person would; the pointer stays
    // there (without a window manager the keys go to the window under the pointer).
    POINT background = setup.ClientToScreenPoint(5, 200);
    MovePointer(background.x, background.y);
    RunUnix({"xdotool", "click", "1"});
    // The keyboard starts in the first empty field.
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_SOURCE_PATH); }, 30));
    const int order[] = {IDC_SOURCE_BROWSE, IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT,
                         IDC_FREE_SPACE,    IDC_DELETE_ISO,  IDC_INSTALL,       IDC_DETAILS_TOGGLE,
                         IDC_SOURCE_ISO,    IDC_SOURCE_PATH};
    for (int id : order) {
        PressKey("Tab");
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(id); }, 30))
            << "expected focus on " << id;
        if (id != IDC_SOURCE_BROWSE) continue;
        // A push button with the keyboard focus but no pointer: fill #26221F, accent frame.
        Screenshot shot;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shot = TakeScreenshot("keyboard-focus");
                return setup.Pixel(shot, 524, 130) == ColorAccent;
            },
            30));
        EXPECT_EQ(HexColour(setup.Pixel(shot, 530, 125)), HexColour(PushButtonLook({.focused = true}).fill));
    }
    // Space presses the focused "Show details" button.
    PressKey("shift+Tab");
    PressKey("shift+Tab");
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_DETAILS_TOGGLE); }, 30));
    PressKey("space");
    EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }, 30));
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(660));
    // With the pane open, "Open log" comes between Install and the toggle, as it stands left of it.
    for (int id : {IDC_OPEN_LOG, IDC_INSTALL}) {
        PressKey("shift+Tab");
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(id); }, 30))
            << "expected focus on " << id;
    }
}

// Gives the window the keyboard as a person would: a click on its background (without a window
// manager the keys go to the window under the pointer, which stays there).
static void TakeKeyboard(const SetupWindow& setup) {
    POINT background = setup.ClientToScreenPoint(5, 200);
    MovePointer(background.x, background.y);
    RunUnix({"xdotool", "click", "1"});
}

TEST(Keyboard, EnterInstallsFromAnyFieldEscClosesAndTheFocusComesBack) {
    TempFolder temp(L"keyboard-enter");
    WriteBytes(temp / L"not-a-folder", "x");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_FOLDER_PATH, L"");
    TakeKeyboard(setup);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_SOURCE_PATH); }, 30));
    // Enter in a field and on a check box: Install checks the (empty) folder and says so.
    for (int field : {IDC_FOLDER_PATH, IDC_SHORTCUT}) {
        SCOPED_TRACE(field);
        // The window has fewer than twenty stops in its tab order.
        for (int presses = 0; FocusOf(setup) != setup.Control(field); ++presses) {
            ASSERT_LT(presses, 20) << "Tab never reached the field";
            PressKey("Tab");
            ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) != nullptr; }, 30));
        }
        PressKey("Return");
        MessageBoxWindow box = setup.WaitForBox();
        ASSERT_NE(box.box, nullptr) << "Enter started nothing";
        EXPECT_EQ(box.text, L"Choose a folder to install to.");
        box.Press(IDOK);
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(field); }, 30))
            << "the keyboard came back to where it was before the box";
    }
    EXPECT_TRUE(setup.Checked(IDC_SHORTCUT)) << "Enter on a check box installs rather than ticks it";
    // A job that starts from Enter disables the field: the keyboard moves on to the button.
    setup.SetText(IDC_FOLDER_PATH, (temp / L"not-a-folder").wstring());
    PressKey("Return");
    MessageBoxWindow box = setup.WaitForBox();
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(box.text, L"Choose your Gravelorn disc image (.iso) or extracted disc folder first.");
    box.Press(IDOK);
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_INSTALL); }, 30));
    PressKey("Escape");
    DWORD code = 99;
    ASSERT_TRUE(setup.WaitForExit(code, 30)) << "Esc closes the window as its close button does";
    EXPECT_EQ(code, 0u);
}

TEST(Keyboard, FocusShowsOnlyOnceTheKeyboardIsUsed) {
    // A setup in an existing install has both fields filled: the keyboard starts on Install.
    TempFolder install(L"keyboard-cues");
    fs::create_directories(install / L"gravelorn-ashvane" / L".git");
    WriteBytes(install / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex", "XEX2");
    fs::copy_file(SetupExe(), install / L"GravelornSetup.exe");
    CuesOnlyWithTheKeyboard cues;
    MovePointer(2, 2);
    SetupWindow setup({}, {}, install / L"GravelornSetup.exe");
    ASSERT_TRUE(setup.Started());
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_INSTALL); }, 30));
    GradientLook normal = PrimaryButtonLook({});
    Screenshot shot;
    // Focused by the window, not by the keyboard: no outline inside the button.
    ASSERT_TRUE(ShowsColour(setup, 533, setup.Y(370), GradientRow(normal.top, normal.bottom, 11, 28),
                            "cues-none", shot));
    EXPECT_EQ(HexColour(setup.Pixel(shot, 48, 314)), HexColour(ColorCard));
    TakeKeyboard(setup);
    PressKey("Tab");
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_DETAILS_TOGGLE); }, 30));
    EXPECT_TRUE(ShowsColour(setup, 527, setup.Y(400), FocusOutlineColor(false), "cues-toggle", shot));
    PressKey("shift+Tab");
    EXPECT_TRUE(ShowsColour(setup, 533, setup.Y(370), FocusOutlineColor(true), "cues-install", shot));
    EXPECT_EQ(HexColour(setup.Pixel(shot, 527, setup.Y(400))), HexColour(PushButtonLook({}).fill));
    // A check box shows it around its label (the disabled one is skipped).
    PressKey("shift+Tab");
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_FREE_SPACE); }, 30));
    EXPECT_TRUE(ShowsColour(setup, 48, 314, FocusOutlineColor(false), "cues-check", shot));
}

// The pixels of a control's lower half (below its caption's middle, inside its frame): where a
// mnemonic's underline appears.
static std::vector<COLORREF> LowerHalf(const SetupWindow& setup, const Screenshot& shot, int id) {
    RECT rect = setup.ClientRectOf(id);
    std::vector<COLORREF> pixels;
    for (int y = (rect.top + rect.bottom) / 2; y < rect.bottom - 3; ++y)
        for (int x = rect.left + 3; x < rect.right - 3; ++x)
            pixels.push_back(setup.Pixel(shot, x, y));
    return pixels;
}

TEST(Keyboard, AltAndAnUnderlinedLetterReachTheirControl) {
    CuesOnlyWithTheKeyboard cues;
    MovePointer(2, 2);
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_FOLDER_PATH, L"");
    Screenshot before = TakeScreenshot("mnemonics-idle");
    TakeKeyboard(setup);
    ASSERT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(IDC_SOURCE_PATH); }, 30));
    // Underlined only once the keyboard is in use (Alt shows the cues); the idle look has none.
    PressKey("alt");
    Screenshot shot;
    EXPECT_TRUE(WaitUntil(
        [&] {
            shot = TakeScreenshot("mnemonics-cues");
            return LowerHalf(setup, shot, IDC_INSTALL) != LowerHalf(setup, before, IDC_INSTALL);
        },
        30))
        << "no underline under Install's I";
    struct Case {
        const char* keys;
        int id;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"alt+e", IDC_SOURCE_FOLDER, [&] { return setup.Checked(IDC_SOURCE_FOLDER); }},
        {"alt+d", IDC_SOURCE_ISO, [&] { return setup.Checked(IDC_SOURCE_ISO); }},
        {"alt+s", IDC_SHORTCUT, [&] { return !setup.Checked(IDC_SHORTCUT); }},
        {"alt+f", IDC_FREE_SPACE, [&] { return setup.Checked(IDC_FREE_SPACE); }},
        {"alt+l", IDC_DELETE_ISO, [&] { return setup.Checked(IDC_DELETE_ISO); }},
    };
    for (const Case& c : cases) {
        PressKey(c.keys);
        EXPECT_TRUE(WaitUntil(c.done, 30)) << c.keys;
        EXPECT_TRUE(WaitUntil([&] { return FocusOf(setup) == setup.Control(c.id); }, 30)) << c.keys;
    }
    // The buttons act: each Browse opens its picker, Install checks the (empty) folder.
    const std::pair<const char*, const wchar_t*> pickers[] = {{"alt+r", L"Open"},
                                                              {"alt+o", L"Select Folder"}};
    for (const auto& [keys, caption] : pickers) {
        PressKey(keys);
        HWND dialog = setup.WaitForDialog(caption, 60);
        if (!dialog) continue;
        PostMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
    }
    PressKey("alt+i");
    MessageBoxWindow box = setup.WaitForBox(60);
    ASSERT_NE(box.box, nullptr) << "Alt+I started nothing";
    EXPECT_EQ(box.text, L"Choose a folder to install to.");
    box.Press(IDOK);
}
