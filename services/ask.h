#pragma once
#include <string>

// The job's one question, asked from the job's thread with the window as owner. Its default
// answer, the one Enter gives, is No: the question is about a risk.
bool AskYesNo(const std::wstring& question);
