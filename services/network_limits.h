#pragma once
#include <windows.h>

#include <cstdint>
#include <string_view>

// How long a transfer may take to answer or to make progress. Each attempt of a request must get
// its answer's headers within `headersMs` of being started (resolving, connecting and sending
// have their own shorter limits inside that), and once the body flows it must deliver
// `stallBytes` in every `stallMs`; an attempt that breaks, stalls, times out, can't connect or
// gets a 5xx answer is tried again up to `retries` times, after pauses of pauseMs, 2 x pauseMs ...
struct NetworkLimits {
    DWORD resolveMs = 15000;
    DWORD connectMs = 15000;
    DWORD sendMs = 30000;
    DWORD headersMs = 60000;
    DWORD stallMs = 60000;
    uint64_t stallBytes = 64 * 1024;
    DWORD pauseMs = 1000;
    int retries = 3;
};
// The defaults above with the changes that GRAVELORN_SETUP_NETWORK_LIMITS names, in seconds:
// "resolve=1,connect=1,send=1,headers=2,stall=1.5,pause=0.05,retries=1" (any of them, any order).
NetworkLimits CurrentNetworkLimits();
NetworkLimits ParseNetworkLimits(std::wstring_view text);
