#include "services/failed.h"

std::atomic<bool> CancelRequested{false};

void RequestCancel() {
    CancelRequested.exchange(true);
}

void ClearCancelRequest() {
    CancelRequested.exchange(false);
}

void CheckCancelled() {
    if (CancelRequested) throw Failed(CancelledMessage);
}
