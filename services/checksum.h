#pragma once
#include "services/unique.h"

#include <bcrypt.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A digest a service publishes for a file, with the BCrypt name of the hash it uses.
struct Checksum {
    std::wstring algorithm; // L"SHA256" or L"SHA512"
    std::string digest;     // the raw bytes
    bool operator==(const Checksum&) const = default;
};

// GitHub's form of an asset digest, "sha256:" + 64 hex digits; nothing for any other text.
std::optional<Checksum> GitHubDigest(std::string_view text);
// NuGet's packageHash: base64 of the SHA-512 of the package.
std::optional<Checksum> NuGetPackageHash(std::string_view algorithm, std::string_view base64);

std::optional<std::string> DecodeHex(std::string_view hex);
std::optional<std::string> DecodeBase64(std::string_view text);

inline void CloseHashAlgorithm(BCRYPT_ALG_HANDLE provider) {
    BCryptCloseAlgorithmProvider(provider, 0);
}

// A digest made of bytes that come in pieces, as a download's body does.
class StreamHash {
  public:
    // L"SHA256" or L"SHA512"; an algorithm the system lacks makes a hash that never finishes.
    explicit StreamHash(const std::wstring& algorithm);
    void Add(const char* data, size_t size);
    // The digest of everything added; nothing when hashing failed.
    std::optional<std::string> Finish();

  private:
    using UniqueAlgorithm = Unique<CloseWith<CloseHashAlgorithm>>;
    using UniqueHash = Unique<CloseWith<BCryptDestroyHash>>;
    UniqueAlgorithm provider_;
    UniqueHash hash_;
    bool failed_ = false;
};

// The digest of a file's content; nothing when the file can't be read or hashed.
std::optional<std::string> FileDigest(const std::filesystem::path& file, const std::wstring& algorithm);
bool FileMatches(const std::filesystem::path& file, const Checksum& checksum);
