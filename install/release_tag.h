#pragma once
#include <string>

// Window mode: the tag of the project's latest release, or empty when it can't be had.
std::wstring LatestReleaseTag();
