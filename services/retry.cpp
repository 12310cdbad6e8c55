/*
 * Decides what follows a failed attempt: whether to try again, how long to wait first and which
 * words give the cause. All three functions work from the attempt's ending alone, without state of
 * their own.
 */
#include "services/retry.h"

#include "services/text.h"

#include <cwchar>

bool Retryable(AttemptEnding ending, DWORD status) {
    switch (ending) {
    case AttemptEnding::Broken:
    case AttemptEnding::ConnectFailed:
    case AttemptEnding::TimedOut:
    case AttemptEnding::Stalled:
    case AttemptEnding::Mismatch:
    case AttemptEnding::CutOff: return true;
    // The status counts only here: 503 is tried again, 404 is not.
    case AttemptEnding::Refused: return status >= 500 && status <= 599;
    default: return false;
    }
}

DWORD RetryPause(AttemptEnding ending, int attempt, const NetworkLimits& limits) {
    // Each attempt shifts one bit further: a pauseMs of 1000 gives 1000, 2000, then 4000 for
    // attempts 0, 1 and 2.
    return ending == AttemptEnding::Mismatch ? 0 : limits.pauseMs << attempt;
}

std::wstring EndingCause(AttemptEnding ending, DWORD status, const NetworkLimits& limits) {
    switch (ending) {
    case AttemptEnding::Broken: return L"the connection broke";
    case AttemptEnding::ConnectFailed: return L"couldn't connect";
    case AttemptEnding::TimedOut: return L"no answer within " + SecondsText(limits.headersMs);
    case AttemptEnding::Stalled: return L"the transfer stalled";
    case AttemptEnding::Mismatch: return L"the server didn't continue the partial download";
    case AttemptEnding::CutOff: return L"the transfer ended before the whole file came";
    case AttemptEnding::Refused: return L"the server answered " + std::to_wstring(status);
    default: return L"it failed";
    }
}
