/*
 * Installs through the window into a temporary folder and checks what the free-space and
 * delete-image boxes remove, then updates the same folder with both unticked. The message boxes
 * set the pace: files are looked at after the outcome box has appeared. The second run builds on
 * what the first one left, so their order matters.
 */
#include "install/layout.h"
#include "tests/support/release_world.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"

#include <gtest/gtest.h>

static std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    DWORD length = GetEnvironmentVariableW(name, value, 4096);
    // The call gives 0 for an unset variable and the size needed when the buffer is too small;
    // both end as an empty string. The longest value that fits has 4095 characters.
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

// A window-mode install against the test world: Git and Python through the bridges on PATH, the
// project's repository and its latest release from the stand-ins.
static std::map<std::wstring, std::wstring> World() {
    std::map<std::wstring, std::wstring> environment = ReleaseWorldSettings();
    // Put in front, so the bridges are found before tools of the same name later on PATH.
    environment[L"PATH"] = Variable(L"GRAVELORN_TEST_WORLD_BIN") + L";" + Variable(L"PATH");
    environment[L"GRAVELORN_SETUP_GITHUB"] = Variable(L"GRAVELORN_TEST_WORLD_URL");
    return environment;
}

static void Check(const SetupWindow& setup, int id, bool checked) {
    // A click toggles the box, so it is made only when the state is wrong. The assertion below
    // leaves this function, not the calling test.
    if (setup.Checked(id) != checked) setup.Click(id);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(id) == checked; })) << id;
}

TEST(WhenItsDone, TheTickedBoxesFreeSpaceAndDeleteTheImage) {
    const fs::path world = Variable(L"GRAVELORN_TEST_WORLD");
    ASSERT_FALSE(world.empty()) << "run these tests through ctest";
    TempFolder temp(L"when-done");
    const fs::path image = temp / L"Gravelorn.iso";
    // A copy, because the install is told to delete its image.
    fs::copy_file(world / L"disc.iso", image);
    const fs::path install = temp / L"install";
    const fs::path checkout = install / CheckoutFolderName;

    SetupWindow setup({}, World());
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_SOURCE_PATH, image.wstring());
    setup.SetText(IDC_FOLDER_PATH, install.wstring());
    // Without the shortcut the outcome text doesn't mention the desktop.
    Check(setup, IDC_SHORTCUT, false);
    Check(setup, IDC_FREE_SPACE, true);
    Check(setup, IDC_DELETE_ISO, true);
    setup.Click(IDC_INSTALL);
    MessageBoxWindow question = setup.WaitForBox();
    ASSERT_TRUE(question.Has(IDYES)) << question.text;
    question.Press(IDYES);

    MessageBoxWindow outcome = setup.WaitForBox();
    EXPECT_EQ(outcome.text,
              L"Done. Start the game with the launcher.\n\nFreed 0 MB (the next update downloads the tools "
              L"again and rebuilds from scratch).\n\nThe disc image was deleted (the game's files are in "
              L"gravelorn-ashvane\\game\\extracted).");
    outcome.Press(IDOK);
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(fs::exists(checkout / L"build/obj/app/Main.OBJ"));
    EXPECT_FALSE(fs::exists(checkout / L"generated/ppc"));
    // The launcher and the extracted game must outlive the cleanup, as the update below starts
    // without the image.
    EXPECT_TRUE(fs::exists(LauncherPathIn(checkout)));
    EXPECT_TRUE(fs::exists(ExtractedGameMarker(checkout)));

    // Unticked, nothing goes: an update of the same install keeps the build's leftovers.
    Check(setup, IDC_FREE_SPACE, false);
    Check(setup, IDC_DELETE_ISO, false);
    setup.Click(IDC_INSTALL);
    MessageBoxWindow update = setup.WaitForBox();
    EXPECT_EQ(update.text, L"Done. Start the game with the launcher.");
    update.Press(IDOK);
    // The first run removed these, so finding them shows that the update made them again and left
    // them.
    EXPECT_TRUE(fs::exists(checkout / L"build/obj/app/Main.OBJ"));
    EXPECT_TRUE(fs::exists(checkout / L"generated/ppc"));
}
