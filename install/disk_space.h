#pragma once
#include <cstdint>
#include <string>

inline constexpr std::uint64_t GiB = 1ull << 30;

std::uint64_t SpaceNeeded(bool gameAlreadyExtracted);
// A failed query reports 0 free, which never warns.
bool SpaceIsLow(std::uint64_t freeBytes, std::uint64_t neededBytes);
std::wstring LowSpaceLogLine(std::uint64_t freeBytes, std::uint64_t neededBytes);
// The window's question names the drive (as "C:") and says what to do instead.
std::wstring LowSpaceQuestion(std::uint64_t freeBytes, std::uint64_t neededBytes, const std::wstring& drive);
