// The window at the DPI a user sets for the system (HKCU\Control Panel\Desktop\LogPixels): laid
// out for it, every text of it fitting its place, on a screen as large as such a DPI comes with.
#include "services/text.h"
#include "tests/ui/ui_driver.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

namespace {

// The system's DPI while it lives; windows started meanwhile open at it.
class SystemDpi {
  public:
    explicit SystemDpi(DWORD dpi) { Set(dpi); }
    ~SystemDpi() { Set(96); }

  private:
    static void Set(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi,
                        sizeof dpi);
    }
};

int At(int value, UINT dpi) {
    return MulDiv(value, int(dpi), 96);
}

RECT Scaled(const RECT& design, UINT dpi) {
    return {At(design.left, dpi), At(design.top, dpi), At(design.right, dpi), At(design.bottom, dpi)};
}

// The system's message font at a DPI, as the window's controls get it.
struct Fonts {
    HFONT plain, bold, title;
    explicit Fonts(UINT dpi) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        LOGFONTW font = metrics.lfMessageFont;
        plain = CreateFontIndirectW(&font);
        font.lfWeight = FW_BOLD;
        bold = CreateFontIndirectW(&font);
        font.lfHeight = font.lfHeight * 3 / 2;
        title = CreateFontIndirectW(&font);
    }
    ~Fonts() {
        DeleteObject(plain);
        DeleteObject(bold);
        DeleteObject(title);
    }
};

// The room a text takes in a font: one line, or wrapped at words within `width`.
SIZE Extent(HFONT font, const std::wstring& text, int width = 0) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &rect,
              DT_CALCRECT | DT_NOPREFIX | (width ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    DeleteDC(dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// One line of text; a status of up to two lines; a check box's label on its line, or wrapped over
// more (the free-space box); a button's caption.
enum class Kind { Text, Status, Check, Wrapped, Button };

struct Place {
    std::wstring text;
    RECT rect;
    Kind kind;
    bool bold = false;
};

// The width a text has in its control: a check box's label starts after its box.
int Room(const Place& place, UINT dpi) {
    int width = place.rect.right - place.rect.left, height = place.rect.bottom - place.rect.top;
    if (place.kind == Kind::Check || place.kind == Kind::Wrapped) {
        int box = CheckBoxSize(std::min(height, At(20, dpi)));
        return width - At(1, dpi) - box - box / 2;
    }
    if (place.kind == Kind::Button) return width - 2 * At(4, dpi);
    return width;
}

int LineHeight(HFONT font) {
    return Extent(font, L"Xg").cy;
}

// The height a text needs in its place: its lines, and for a wrapped label the room above its first
// line that a one-line label has.
int Needed(const Place& place, HFONT font, UINT dpi) {
    switch (place.kind) {
    case Kind::Status: return Extent(font, place.text, Room(place, dpi)).cy;
    case Kind::Wrapped:
        return (At(20, dpi) - LineHeight(font)) / 2 + Extent(font, place.text, Room(place, dpi)).cy;
    default: return Extent(font, place.text).cy;
    }
}

// A control's text without its mnemonic's mark.
std::wstring Plain(std::wstring text) {
    std::erase(text, L'&');
    return text;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text)
        c = wchar_t(towupper(c));
    return text;
}

} // namespace

TEST(DpiSetting, TheWindowScalesAndEveryTextFitsItsPlace) {
    for (UINT dpi : {96u, 120u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        SystemDpi setting(dpi);
        MovePointer(2, 2);
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        Fonts fonts(dpi);
        // Where the free-space box's label takes a second line, the window grows by it below the box;
        // where it fits on one, the layout is the design's.
        RECT freeSpace = setup.ClientRectOf(IDC_FREE_SPACE);
        int grown = freeSpace.bottom - At(324, dpi);
        Place freeSpaceLabel{Plain(setup.Text(IDC_FREE_SPACE)), freeSpace, Kind::Wrapped};
        bool oneLine = Extent(fonts.plain, freeSpaceLabel.text).cx <= Room(freeSpaceLabel, dpi);
        EXPECT_EQ(grown == 0, oneLine);
        EXPECT_LE(grown, LineHeight(fonts.plain) + 1);
        EXPECT_EQ(setup.ClientSize().cx, At(640, dpi));
        EXPECT_NEAR(setup.ClientSize().cy, At(422, dpi) + grown, 1);
        RECT window{};
        GetWindowRect(setup.Window(), &window);
        EXPECT_TRUE(window.left >= 0 && window.top >= 0 && window.right <= GetSystemMetrics(SM_CXSCREEN) &&
                    window.bottom <= GetSystemMetrics(SM_CYSCREEN));
        RECT toggle = setup.ClientRectOf(IDC_DETAILS_TOGGLE), expected = Scaled({524, 390, 628, 414}, dpi);
        OffsetRect(&expected, 0, toggle.top - expected.top);
        EXPECT_TRUE(EqualRect(&toggle, &expected));
        EXPECT_NEAR(toggle.top, At(390, dpi) + grown, 1);

        std::vector<Place> places{freeSpaceLabel};
        for (int id : {IDC_SOURCE_HINT, IDC_SPACE_HINT})
            places.push_back({setup.Text(id), setup.ClientRectOf(id), Kind::Text});
        for (int id : {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SHORTCUT, IDC_DELETE_ISO})
            places.push_back({Plain(setup.Text(id)), setup.ClientRectOf(id), Kind::Check});
        for (int id : {IDC_SOURCE_BROWSE, IDC_FOLDER_BROWSE, IDC_DETAILS_TOGGLE})
            places.push_back({Plain(setup.Text(id)), setup.ClientRectOf(id), Kind::Button});
        for (const wchar_t* caption : {L"Install", L"Update", L"Cancel"})
            places.push_back({caption, setup.ClientRectOf(IDC_INSTALL), Kind::Button, true});
        places.push_back({L"Play", setup.ClientRectOf(IDC_PLAY), Kind::Button});
        places.push_back({L"Open log", setup.ClientRectOf(IDC_OPEN_LOG), Kind::Button});
        places.push_back({L"Hide details", setup.ClientRectOf(IDC_DETAILS_TOGGLE), Kind::Button});
        // The status line's texts: what it starts with and says after a successful install.
        for (const wchar_t* status :
             {L"Ready.", L"Already installed here: Update gets the latest version and rebuilds.",
              L"Done. Start the game with the launcher (\"Gravelorn Ashvane\" on the desktop)."})
            places.push_back({status, setup.ClientRectOf(IDC_STATUS), Kind::Status});
        places.push_back({L"The folder with default.xex and the resources folder (from extract-xiso, Xenia, "
                          L"etc.). It's copied.",
                          setup.ClientRectOf(IDC_SOURCE_HINT), Kind::Text});
        // The painted ones: the cards' titles.
        const std::pair<const wchar_t*, RECT> cards[] = {{L"Your copy of Gravelorn", {12, 78, 628, 174}},
                                                         {L"Install folder", {12, 182, 628, 256}},
                                                         {L"When it's done", {12, 264, 628, 350}}};
        for (const auto& [title, rect] : cards) {
            RECT card = Scaled(rect, dpi);
            places.push_back({Upper(title),
                              {card.left + At(10, dpi), card.top + At(5, dpi), card.right - At(8, dpi),
                               card.top + At(22, dpi)},
                              Kind::Text,
                              true});
        }
        for (const Place& place : places) {
            HFONT font = place.bold ? fonts.bold : fonts.plain;
            bool wraps = place.kind == Kind::Status || place.kind == Kind::Wrapped;
            if (!wraps) {
                EXPECT_LE(Extent(font, place.text).cx, Room(place, dpi)) << ToUtf8(place.text);
            }
            EXPECT_LE(Needed(place, font, dpi), place.rect.bottom - place.rect.top) << ToUtf8(place.text);
            if (place.kind == Kind::Status) {
                EXPECT_LE(Needed(place, font, dpi), 2 * LineHeight(font)) << ToUtf8(place.text);
            }
        }
        // The header: the title on its line, the description in its two lines.
        RECT title = Scaled({76, 14, 616, 40}, dpi), description = Scaled({76, 40, 624, 72}, dpi);
        SIZE titleSize = Extent(fonts.title, L"Gravelorn Ashvane Setup");
        EXPECT_LE(titleSize.cx, title.right - title.left);
        EXPECT_LE(titleSize.cy, title.bottom - title.top);
        SIZE text =
            Extent(fonts.plain,
                   L"Builds the game from your own copy of Gravelorn. The build tools are downloaded if "
                   L"they aren't installed; nothing from the game is downloaded.",
                   description.right - description.left);
        EXPECT_LE(text.cy, description.bottom - description.top);

        // Painted for the DPI: the cards' accent lines are as many pixels high as their frames are wide.
        Screenshot shot;
        ASSERT_TRUE(
            ShowsColour(setup, At(12, dpi), At(78, dpi), ColorAccent, "dpi-" + std::to_string(dpi), shot));
        EXPECT_EQ(HexColour(setup.Pixel(shot, At(12, dpi), At(78, dpi) + int(dpi / 96) - 1)),
                  HexColour(ColorAccent));
        EXPECT_EQ(HexColour(setup.Pixel(shot, At(12, dpi) - 1, At(78, dpi))), HexColour(ColorWindow));

        // Open, it stays on the screen (its pane shorter where the screen is too short for all of it).
        setup.Click(IDC_DETAILS_TOGGLE);
        ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }));
        EXPECT_LE(setup.ClientSize().cy, At(660, dpi) + grown + 1);
        EXPECT_GT(setup.ClientSize().cy, At(422, dpi) + grown + At(60, dpi));
        GetWindowRect(setup.Window(), &window);
        EXPECT_LE(window.bottom, GetSystemMetrics(SM_CYSCREEN));
        setup.Close();
        DWORD code = 99;
        EXPECT_TRUE(setup.WaitForExit(code));
    }
}
