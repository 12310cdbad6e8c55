/*
 * Pins which endings of a download attempt are worth another try and how long to wait before it.
 * The ending decides first; the HTTP status matters for a refusal.
 */
#include "services/retry.h"

#include <gtest/gtest.h>

TEST(Retry, TroubleOnTheWayIsTriedAgainADefiniteAnswerIsNot) {
    // Among refusals only server errors are retried: 500 and 599 are the edges of that range, and
    // 600 falls outside it.
    const struct {
        AttemptEnding ending;
        DWORD status;
        bool again;
    } cases[] = {
        {AttemptEnding::Broken, 200, true},       {AttemptEnding::ConnectFailed, 0, true},
        {AttemptEnding::TimedOut, 0, true},       {AttemptEnding::Stalled, 200, true},
        {AttemptEnding::Mismatch, 206, true},     {AttemptEnding::Refused, 500, true},
        {AttemptEnding::Refused, 503, true},      {AttemptEnding::Refused, 599, true},
        {AttemptEnding::Refused, 404, false},     {AttemptEnding::Refused, 403, false},
        {AttemptEnding::Refused, 600, false},     {AttemptEnding::Overflow, 200, false},
        {AttemptEnding::WriteFailed, 200, false}, {AttemptEnding::Cancelled, 0, false},
        {AttemptEnding::Complete, 200, false},    {AttemptEnding::CutOff, 200, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Retryable(c.ending, c.status), c.again) << int(c.ending) << " " << c.status;
}

TEST(Retry, PausesDoubleAndAServerThatDidntContinueIsAskedAgainAtOnce) {
    NetworkLimits limits;
    limits.pauseMs = 50;
    // The pause is pauseMs doubled once per earlier try: 50, 100, then 50 * 4 = 200. A mismatch
    // gives 0 even at a count of 2.
    EXPECT_EQ(RetryPause(AttemptEnding::Broken, 0, limits), 50u);
    EXPECT_EQ(RetryPause(AttemptEnding::Broken, 1, limits), 100u);
    EXPECT_EQ(RetryPause(AttemptEnding::Refused, 2, limits), 200u);
    EXPECT_EQ(RetryPause(AttemptEnding::Mismatch, 2, limits), 0u);
}
