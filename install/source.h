#pragma once
#include "services/failed.h"

#include <filesystem>
#include <string>

// What an existing working copy gets, once fetched: its own changes are never touched.
enum class UpdatePlan { KeepAsItIs, PullBranch, CheckOutRelease };
UpdatePlan ChooseUpdate(bool onBranch, const std::string& localChanges);

// The release a detached working copy moves to: the latest one when known, else this setup's.
std::wstring ReleaseTagOr(const std::wstring& latest);

struct NetworkLimits;
// Git's stall limit (http.lowSpeedTime) in whole seconds: the downloads' stall span.
std::wstring GitStallSeconds(const NetworkLimits& limits);

// "Git couldn't read the source folder ..." with Git's own reason for it.
UserMessage GitCouldntReadMessage(const std::filesystem::path& checkoutFolder, const std::wstring& reason);
