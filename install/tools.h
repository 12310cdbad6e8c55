#pragma once
#include "install/job.h"

#include <string>
#include <vector>

// One build tool the project needs, in the order the tools stage handles them.
struct ToolEntry {
    std::wstring name;
    std::wstring executable;
};

const std::vector<ToolEntry>& ToolTable();
