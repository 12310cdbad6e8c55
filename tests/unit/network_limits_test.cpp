#include "services/network_limits.h"

#include <gtest/gtest.h>

TEST(NetworkLimits, TheSettingChangesWhatItNamesInSeconds) {
    const NetworkLimits defaults;
    NetworkLimits changed =
        ParseNetworkLimits(L"headers=2,stall=1.5,pause=0.05,retries=1,resolve=3,connect=4,send=0.125,x=9");
    EXPECT_EQ(changed.headersMs, 2000u);
    EXPECT_EQ(changed.stallMs, 1500u);
    EXPECT_EQ(changed.pauseMs, 50u);
    EXPECT_EQ(changed.retries, 1);
    EXPECT_EQ(changed.resolveMs, 3000u);
    EXPECT_EQ(changed.connectMs, 4000u);
    EXPECT_EQ(changed.sendMs, 125u);
    EXPECT_EQ(changed.stallBytes, defaults.stallBytes) << "not a setting";

    // Values that aren't plain seconds (or whole retries, or at most a day) leave the default.
    NetworkLimits wrong =
        ParseNetworkLimits(L"headers=-1,stall=1e3,pause=,retries=0.5,headers2=1,stall=9999999,connect");
    EXPECT_EQ(wrong.headersMs, defaults.headersMs);
    EXPECT_EQ(wrong.stallMs, defaults.stallMs);
    EXPECT_EQ(wrong.pauseMs, defaults.pauseMs);
    EXPECT_EQ(wrong.retries, defaults.retries);
    EXPECT_EQ(wrong.connectMs, defaults.connectMs);
}
