#pragma once
#include "services/releases.h"

#include <string>

// One build tool the project needs.
struct ToolEntry {
    std::wstring name;
    std::wstring executable;
    // Where the tool's current release is: its archive's URL and the digest published for it.
    // Throws Failed when that can't be found.
    ReleaseAsset (*resolve)();
};
