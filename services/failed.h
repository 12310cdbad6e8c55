#pragma once
#include <string>

// Ends the install job with a message for the user. Deliberately not a std::exception,
// so that the job's two handlers can tell a worded failure from an unexpected one.
class Failed {
  public:
    explicit Failed(std::wstring text) : message(std::move(text)) {}
    std::wstring message;
};
