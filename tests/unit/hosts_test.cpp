#include "services/hosts.h"

#include <gtest/gtest.h>
#include <windows.h>

TEST(Hosts, CredentialsNeverReachALogLine) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"git clone https://user:secret@example.com/narvelle/x.git \"C:\\a\"",
         L"git clone https://example.com/narvelle/x.git \"C:\\a\""},
        {L"https://token@host/p", L"https://host/p"},
        {L"https://host/p@q", L"https://host/p@q"},
        {L"file:///srv/world/narvelle/x.git", L"file:///srv/world/narvelle/x.git"},
        {L"a https://u:p@h b https://h2/x", L"a https://h b https://h2/x"},
        {L"no url at all", L"no url at all"},
    };
    for (const auto& [text, safe] : cases)
        EXPECT_EQ(WithoutCredentials(text), safe);
}

TEST(Hosts, SettingsComeFromTheEnvironment) {
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", L"file:///srv/world/");
    EXPECT_EQ(ProjectCloneUrl(), L"file:///srv/world/narvelle/gravelorn-ashvane.git");
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_GITHUB", nullptr);
    EXPECT_EQ(ProjectCloneUrl(), L"https://github.com/narvelle/gravelorn-ashvane.git");
    EXPECT_EQ(LlvmMingwRepository(), "mstorsjo/llvm-mingw");
}
