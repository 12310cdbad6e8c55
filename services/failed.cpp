/*
 * Joins one process-wide cancel flag with an optional stop flag per thread; StopRequested polls
 * both.
 */
#include "services/failed.h"

std::atomic<bool> CancelRequested{false};

void RequestCancel() {
    CancelRequested.exchange(true);
}

void ClearCancelRequest() {
    CancelRequested.exchange(false);
}

static thread_local const std::atomic<bool>* ThreadStop = nullptr;

// In nested scopes only the innermost flag is polled; `stop` must outlive the scope.
StopScope::StopScope(const std::atomic<bool>& stop) : outer_(ThreadStop) {
    ThreadStop = &stop;
}

StopScope::~StopScope() {
    ThreadStop = outer_;
}

bool StopRequested() {
    return CancelRequested || (ThreadStop && *ThreadStop);
}

void CheckCancelled() {
    if (StopRequested()) throw Failed(CancelledMessage);
}
