#pragma once
#include <string>
#include <string_view>

// Window mode: the tag of the project's latest release, or empty when it can't be had.
std::wstring LatestReleaseTag();

// The tag_name of a latest-release record, when it is a usable tag name; else empty.
std::wstring ReleaseTagFrom(std::string_view releaseJson);
// A tag that reaches Git as one plain argument: no leading "-", no white space, double quote,
// backslash or control character.
bool IsUsableTagName(const std::wstring& tag);
