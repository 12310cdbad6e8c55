// What a screen reader gets from the window, through oleacc as it reads any window.
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"

#include <oleacc.h>

#include <gtest/gtest.h>

namespace {

struct Spoken {
    std::wstring name, shortcut;
};

// Reads the name and shortcut of the control's client object. A string the object doesn't give
// stays empty, and a control without an object gets "(no object)" as its name, so the comparison
// fails with a readable value.
Spoken Speak(HWND control) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&accessible))))
        return {L"(no object)", {}};
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    Spoken spoken;
    BSTR text = nullptr;
    // Success can still come with a null string (S_FALSE), which a wstring can't be assigned from.
    if (SUCCEEDED(accessible->get_accName(self, &text)) && text) spoken.name = text;
    SysFreeString(text);
    // Cleared so that a failed second call can't leave the freed string to be freed again.
    text = nullptr;
    if (SUCCEEDED(accessible->get_accKeyboardShortcut(self, &text)) && text) spoken.shortcut = text;
    SysFreeString(text);
    accessible->Release();
    return spoken;
}

} // namespace

TEST(FieldNames, EachFieldIsNamedAfterItsCardAndEachMnemonicIsItsShortcut) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    struct Case {
        int id;
        const wchar_t* name;
        const wchar_t* shortcut;
    };
    // The letter keeps its case from the label: "Browse..." gives Alt+r, "Disc image (.iso)"
    // Alt+D. Both Browse buttons have the same name, so the shortcut alone tells them apart.
    const Case cases[] = {
        {IDC_SOURCE_PATH, L"Your copy of Gravelorn", L""},
        {IDC_FOLDER_PATH, L"Install folder", L""},
        {IDC_SOURCE_BROWSE, L"Browse...", L"Alt+r"},
        {IDC_FOLDER_BROWSE, L"Browse...", L"Alt+o"},
        {IDC_SOURCE_ISO, L"Disc image (.iso)", L"Alt+D"},
        {IDC_SOURCE_FOLDER, L"Extracted disc folder", L"Alt+E"},
        {IDC_SHORTCUT, L"Add a desktop shortcut to the launcher", L"Alt+s"},
        {IDC_DELETE_ISO, L"Delete the disc image once it's extracted (the game doesn't need it)", L"Alt+l"},
        {IDC_INSTALL, L"Install", L"Alt+I"},
    };
    for (const Case& c : cases) {
        Spoken spoken = Speak(setup.Control(c.id));
        EXPECT_EQ(spoken.name, c.name) << c.id;
        EXPECT_EQ(spoken.shortcut, c.shortcut) << c.id;
    }
    CoUninitialize();
}
