#pragma once
#include "services/failed.h"

#include <functional>
#include <string>

// The message of the Failed that the action ends with, or "(no failure)" when it returns.
inline std::wstring FailureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failed& failure) {
        return failure.message;
    }
    return L"(no failure)";
}
