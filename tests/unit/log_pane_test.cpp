#include "ui/log_pane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The pane's rule applied one line at a time, as the control would hold it.
static std::wstring OneByOne(std::wstring pane, const std::vector<std::wstring>& lines) {
    for (const std::wstring& line : lines) {
        if (pane.size() > LogPaneLimit) pane.erase(0, LogPaneShed);
        pane += line + L"\r\n";
    }
    return pane;
}

static std::wstring Filler(std::size_t length) {
    std::wstring text;
    for (std::size_t i = 0; i < length; ++i)
        text += i % 80 == 78 ? L'\r' : i % 80 == 79 ? L'\n' : wchar_t(L'a' + i % 26);
    return text;
}

// The text's edits applied to a stand-in for the control, `limit` characters at most each.
static void CatchUp(LogPaneText& text, std::wstring& control, std::size_t limit) {
    while (!text.InStep()) {
        LogPaneText::Edit edit = text.NextEdit(limit);
        control.erase(0, edit.cut);
        control += edit.text;
    }
}

TEST(LogPaneText, EndsAsIfEveryLineWentInOneByOne) {
    std::vector<std::wstring> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(L"line " + std::to_wstring(i) + std::wstring(std::size_t(i % 90), L'.'));
    struct Case {
        const char* name;
        std::size_t before;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"exactly at the limit keeps everything", 400000, {L"a"}},
        {"one over the limit sheds", 400001, {L"a"}},
        {"lines that cross the limit", 399990, {L"abcdefgh", L"abcdefgh", L"abcdefgh", L"abcdefgh"}},
        {"an empty pane and an empty line", 0, {L"first", L"", L"third"}},
        {"far more than the pane holds", 350000, many},
        {"one line longer than the limit", 10, {std::wstring(500000, L'x'), L"next", L"after"}},
    };
    for (const Case& c : cases)
        for (std::size_t limit : {std::size_t(7), std::size_t(4096), std::size_t(1) << 30}) {
            SCOPED_TRACE(std::string(c.name) + ", edits of at most " + std::to_string(limit));
            std::wstring control = Filler(c.before);
            LogPaneText text;
            text.Resync(control.size());
            for (const std::wstring& line : c.lines)
                text.Add(line);
            std::wstring expected = OneByOne(Filler(c.before), c.lines);
            EXPECT_EQ(text.Length(), expected.size());
            CatchUp(text, control, limit);
            ASSERT_EQ(control.size(), expected.size());
            EXPECT_TRUE(control == expected);
        }
}

TEST(LogPaneText, LinesAddedWhileTheControlCatchesUpKeepTheRule) {
    std::vector<std::wstring> lines;
    for (int i = 0; i < 30000; ++i)
        lines.push_back(L"[" + std::to_wstring(i) + L"/30000] Building CXX object func_" +
                        std::to_wstring(i));
    std::wstring control;
    LogPaneText text;
    text.Resync(0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text.Add(lines[i]);
        // The control gets a little now and then, as the window's turns allow.
        if (i % 97 == 0) {
            LogPaneText::Edit edit = text.NextEdit(3000);
            control.erase(0, edit.cut);
            control += edit.text;
        }
    }
    CatchUp(text, control, 5000);
    EXPECT_TRUE(control == OneByOne(L"", lines));
}

TEST(LogPaneText, TextThatWouldBeShedIsNeverPutIn) {
    LogPaneText text;
    text.Resync(0);
    std::size_t added = 0;
    for (int i = 0; i < 100000; ++i) {
        std::wstring line(60, L'x');
        added += line.size() + 2;
        text.Add(line);
    }
    std::size_t put = 0;
    while (!text.InStep())
        put += text.NextEdit(1 << 20).text.size();
    EXPECT_GT(added, 6000000u);
    EXPECT_LE(put, LogPaneLimit + 62);
}
