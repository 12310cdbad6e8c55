#include "install/release_tag.h"
#include "tests/support/job.h"
#include "tests/support/release_world.h"

#include <gtest/gtest.h>

TEST(ReleaseLookup, TheProjectsLatestReleaseTagOnlyWhenUsable) {
    JobScope job;
    const std::pair<std::string, std::wstring> cases[] = {
        {"ok", L"v1.0.3"},
        {"project-badtag", L""},
        {"project-api404", L""},
        {"project-api500", L""},
    };
    for (const auto& [scenario, tag] : cases) {
        ReleaseWorldScope world(scenario);
        EXPECT_EQ(LatestReleaseTag(), tag) << scenario;
    }
}
