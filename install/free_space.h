#pragma once
#include <cstdint>
#include <string>

// Under 1 GiB in whole megabytes ("512 MB"), from 1 GiB in gigabytes with one decimal ("1.0 GB").
std::wstring FormatSize(std::uint64_t bytes);
