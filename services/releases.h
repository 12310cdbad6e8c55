#pragma once
#include "services/checksum.h"

#include <optional>
#include <string>
#include <string_view>

// Where a tool's archive is, and the digest its service publishes for it (when it does).
struct ReleaseAsset {
    std::wstring url;
    std::optional<Checksum> checksum;
};

// The first asset of a GitHub repository's latest release whose file name fits the pattern as a
// whole, ignoring case. Throws Failed when GitHub can't be reached or nothing fits.
ReleaseAsset LatestReleaseAsset(const std::string& repository, const std::string& assetPattern);
// The newest Python 3.12.N package on NuGet, with the hash from its catalog entry. Throws Failed.
ReleaseAsset PythonPackage();

// The decisions, over the services' JSON text.
std::optional<ReleaseAsset> MatchReleaseAsset(std::string_view releaseJson, const std::string& assetPattern);
// The highest "3.12.N" listed (the first of equal ones); empty when there is none.
std::string HighestPython312(std::string_view indexJson);
std::wstring PythonPackageUrl(const std::wstring& nugetBase, const std::string& version);
std::wstring PythonRegistrationUrl(const std::wstring& nugetBase, const std::string& version);
// The catalog leaf's SHA-512 of the package, when it publishes one.
std::optional<Checksum> CatalogChecksum(std::string_view catalogJson);

// The innermost JSON object ({...}) around a position of the text, or an empty view.
std::string_view EnclosingObject(std::string_view json, size_t position);
// A string member directly inside an object (not in one nested in it); nothing for null,
// numbers or when absent. Only \" \\ \/ escapes are read.
std::optional<std::string> StringMember(std::string_view object, std::string_view key);
