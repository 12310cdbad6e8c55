/*
 * Decodes published digests into raw bytes and computes the digests of streams and files to
 * compare with them. The two service formats pass through the hex or base64 decoder and come out
 * as a Checksum with its BCrypt algorithm name. StreamHash is fed by Add and ended once by Finish;
 * any failure on the way sticks and surfaces there as no digest. FileDigest runs a file through
 * it.
 */
#include "services/checksum.h"

#include <algorithm>
#include <vector>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::optional<std::string> DecodeHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Two digits make one byte: "1f" gives 1 * 16 + 15 = 31.
        bytes += char(high * 16 + low);
    }
    return bytes;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // Only up to two trailing '=' count as padding; one anywhere else fails as an invalid
    // character.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    std::string bytes;
    unsigned bits = 0;
    int count = 0;
    for (char c : text.substr(0, text.size() - padding)) {
        int value = Base64Value(c);
        if (value < 0) return std::nullopt;
        // Each character adds six bits and a byte leaves once eight are waiting. "TWE=" has the
        // values 19, 22, 4: after 12 bits 'M' leaves and 4 remain, after 10 'a' leaves and the
        // last 2 are dropped. Older bits stay in the variable, so the mask cuts out the byte.
        bits = (bits << 6) | unsigned(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

std::optional<Checksum> GitHubDigest(std::string_view text) {
    constexpr std::string_view prefix = "sha256:";
    // The exact length guarantees that a successful decode is 32 bytes.
    if (text.size() != prefix.size() + 64 || text.substr(0, prefix.size()) != prefix) return std::nullopt;
    auto digest = DecodeHex(text.substr(prefix.size()));
    if (!digest) return std::nullopt;
    return Checksum{L"SHA256", *digest};
}

std::optional<Checksum> NuGetPackageHash(std::string_view algorithm, std::string_view base64) {
    if (algorithm != "SHA512") return std::nullopt;
    auto digest = DecodeBase64(base64);
    // A SHA-512 digest is 64 bytes, so valid base64 of another length is refused.
    if (!digest || digest->size() != 64) return std::nullopt;
    return Checksum{L"SHA512", *digest};
}

StreamHash::StreamHash(const std::wstring& algorithm) {
    // BCrypt returns 0 for success; the hash is created only if the provider opened.
    failed_ = BCryptOpenAlgorithmProvider(provider_.put(), algorithm.c_str(), nullptr, 0) != 0 ||
              BCryptCreateHash(provider_.get(), hash_.put(), nullptr, 0, nullptr, 0, 0) != 0;
}

void StreamHash::Add(const char* data, size_t size) {
    // BCrypt takes at most 4 GiB a call.
    while (!failed_ && size > 0) {
        ULONG piece = ULONG(std::min<size_t>(size, 1u << 30));
        // A failure ends the loop and turns later calls into no-ops.
        failed_ =
            BCryptHashData(hash_.get(), reinterpret_cast<PUCHAR>(const_cast<char*>(data)), piece, 0) != 0;
        data += piece;
        size -= piece;
    }
}

std::optional<std::string> StreamHash::Finish() {
    DWORD size = 0, ignored = 0;
    if (failed_ || BCryptGetProperty(provider_.get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&size),
                                     sizeof size, &ignored, 0) != 0)
        return std::nullopt;
    std::string digest(size, '\0');
    // Set before the call, so a second Finish returns nothing whether or not this one succeeds.
    failed_ = true; // a finished hash takes nothing more
    if (BCryptFinishHash(hash_.get(), reinterpret_cast<PUCHAR>(digest.data()), size, 0) != 0)
        return std::nullopt;
    return digest;
}

std::optional<std::string> FileDigest(const std::filesystem::path& file, const std::wstring& algorithm) {
    StreamHash hash(algorithm);
    UniqueFile in(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) return std::nullopt;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.get(), buffer.data(), DWORD(buffer.size()), &got, nullptr)) return std::nullopt;
        // A successful read of zero bytes is the end of the file; an empty file still gets the
        // digest of no data.
        if (got == 0) break;
        hash.Add(buffer.data(), got);
    }
    return hash.Finish();
}

bool FileMatches(const std::filesystem::path& file, const Checksum& checksum) {
    auto digest = FileDigest(file, checksum.algorithm);
    // False covers both a different digest and a file that couldn't be read or hashed.
    return digest && *digest == checksum.digest;
}
