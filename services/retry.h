#pragma once
#include "services/network_limits.h"

#include <windows.h>

#include <string>

// How one attempt of a request ended.
enum class AttemptEnding {
    Complete,
    Refused, // an answer other than the one asked for: its status says which
    Broken,
    ConnectFailed,
    TimedOut,
    Stalled,
    Overflow, // more than the answer announced, or than a body in memory may be
    WriteFailed,
    Mismatch, // the server didn't continue the partial bytes
    CutOff,   // a body without a Content-Length that doesn't match its published digest
    Cancelled
};

// Whether another attempt may get a better ending: a transfer's trouble and a server's error do,
// a definite answer, the disk and the user don't.
bool Retryable(AttemptEnding ending, DWORD status);
// The pause before the attempt after `attempt` (0 for the first): doubling from the limits' pause.
// A partial download the server didn't continue starts over at once.
DWORD RetryPause(AttemptEnding ending, int attempt, const NetworkLimits& limits);
// Why an attempt ended, for the log: "the transfer stalled", "no answer within 60 s", ...
std::wstring EndingCause(AttemptEnding ending, DWORD status, const NetworkLimits& limits);
