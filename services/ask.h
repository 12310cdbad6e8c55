#pragma once
#include <string>

// The job's one question, asked from the job's thread with the window as owner.
bool AskYesNo(const std::wstring& question);
