#pragma once
#include "services/failed.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Where an Xbox 360 disc's game partition may begin in an image: 0 for an image of the game
// partition alone, and the starts of full XGD3, XGD2 and XGD1 dumps. The partition's volume
// descriptor lies 0x10000 bytes in and begins with the Xbox DVD file system's mark.
inline constexpr std::uint64_t GamePartitionStarts[] = {0, 0x2080000, 0xFD90000, 0x18300000};
inline constexpr std::uint64_t VolumeDescriptorOffset = 0x10000;
inline constexpr std::string_view XboxVolumeMark = "MICROSOFT*XBOX*MEDIA";

// Why the chosen game source can't be the game's (empty, missing, a folder without default.xex, a
// file that isn't an Xbox 360 disc image, a file that can't be read), with the path it names, or an
// empty text when it can. Reads only the few bytes of each possible volume descriptor.
UserMessage DiscProblem(const std::filesystem::path& source);
