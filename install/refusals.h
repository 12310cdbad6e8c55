#pragma once
#include "services/failed.h"

#include <filesystem>

// What the job says when a folder it would write holds what it didn't make: it never replaces
// the user's files, and asks for them to be moved instead.

// The checkout folder exists but is no copy of the project.
UserMessage NotACopyMessage(const std::filesystem::path& checkoutFolder);
// A folder of the setup's own names (a tool's folder, the clone's staging folder) holds files
// without the setup's mark.
UserMessage ForeignFilesMessage(const std::filesystem::path& folder);
