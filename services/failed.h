#pragma once
#include <atomic>
#include <string>

// Ends the install job with a message for the user. Deliberately not a std::exception,
// so that the job's two handlers can tell a worded failure from an unexpected one.
class Failed {
  public:
    explicit Failed(std::wstring text) : message(std::move(text)) {}
    std::wstring message;
};

// Set by the window's cancel and close handling, cleared just before a job starts; the job,
// RunProcess and Download read it.
extern std::atomic<bool> CancelRequested;
void RequestCancel();
void ClearCancelRequest();
// Ends the job with "Cancelled." once a cancel was asked for.
void CheckCancelled();
