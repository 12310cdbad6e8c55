// The limit for one tool archive: what getting it can't do without. The plainest WinHTTP GET into
// a file, hashing the bytes as they arrive and checking the digest, then the system's tar.exe
// unpacking it the way the setup runs it (in the archive's folder, with names relative to it).
//   bench_fetch_unpack <url> <archive file> <SHA256|SHA512> <digest in hex>
// prints "download_ms=... unpack_ms=... bytes=..."; exits 0 only when the digest matched and tar
// ended with 0.
#include "services/unique.h"

#include <bcrypt.h>
#include <winhttp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using UniqueInternet = Unique<CloseWith<WinHttpCloseHandle>>;
using UniqueAlgorithm = Unique<CloseWith<[](BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }>>;
using UniqueHash = Unique<CloseWith<BCryptDestroyHash>>;

// Milliseconds from an arbitrary starting point, so only the difference between two calls means
// anything.
double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        // High half first, in lowercase: the byte 0xAF becomes "af".
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Streams the body into the file and the hash; the digest in hex, or empty on any failure.
std::string Fetch(const wchar_t* url, const std::filesystem::path& file, const wchar_t* algorithm,
                  unsigned long long& total) {
    wchar_t host[256], path[2048];
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(url, 0, 0, &parts)) return {};
    // Locals are destroyed in reverse order, so the hash goes before the provider it was created
    // from. The request, connection and session below are closed innermost first in the same way.
    UniqueAlgorithm provider;
    UniqueHash hash;
    if (BCryptOpenAlgorithmProvider(provider.put(), algorithm, nullptr, 0) != 0 ||
        BCryptCreateHash(provider.get(), hash.put(), nullptr, 0, nullptr, 0, 0) != 0)
        return {};
    UniqueInternet session(WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0));
    // Each handle is opened only if the one before it was, so a single test of the request covers
    // all three.
    UniqueInternet connection(session ? WinHttpConnect(session.get(), host, parts.nPort, 0) : nullptr);
    UniqueInternet request(
        connection ? WinHttpOpenRequest(connection.get(), L"GET", path, nullptr, nullptr, nullptr, 0)
                   : nullptr);
    if (!request || !WinHttpSendRequest(request.get(), nullptr, 0, nullptr, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return {};
    // CREATE_ALWAYS empties a file left by an earlier run. The share mode of 0 keeps others from
    // opening it until this handle closes on return, which is before tar needs the file.
    UniqueFile out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!out) return {};
    std::vector<char> buffer;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available)) return {};
        // Zero bytes available marks the end of the body.
        if (available == 0) break;
        // The buffer only grows, so it can be longer than the chunk; the write and the hash
        // therefore go by got, not by its size.
        if (buffer.size() < available) buffer.resize(available);
        DWORD got = 0, written = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), available, &got) || got == 0) break;
        if (!WriteFile(out.get(), buffer.data(), got, &written, nullptr) || written != got) return {};
        if (BCryptHashData(hash.get(), reinterpret_cast<PUCHAR>(buffer.data()), got, 0) != 0) return {};
        total += got;
    }
    // The digest length comes from the algorithm: 32 bytes for SHA256, which makes 64 hex digits,
    // and 64 bytes for SHA512, which makes 128.
    DWORD size = 0, ignored = 0;
    if (BCryptGetProperty(provider.get(), BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&size), sizeof size,
                          &ignored, 0) != 0)
        return {};
    std::vector<unsigned char> digest(size);
    if (BCryptFinishHash(hash.get(), digest.data(), size, 0) != 0) return {};
    return Hex(digest);
}

// Returns tar's exit code, or 1 when tar can't be started.
DWORD Unpack(const std::filesystem::path& archive) {
    const std::filesystem::path folder = archive.parent_path();
    // Only the last extension is dropped: tool.tar.xz unpacks into tool.tar.unpacking. A folder
    // already there is used again.
    const std::wstring staging = archive.stem().wstring() + L".unpacking";
    CreateDirectoryW((folder / staging).c_str(), nullptr);
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(system) + L"\\tar.exe\" -xf \"" +
                           archive.filename().wstring() + L"\" -C \"" + staging + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueProcessInformation child;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        folder.c_str(), &startup, &child))
        return 1;
    // The wait has to come first: for a process still running, GetExitCodeProcess reports
    // STILL_ACTIVE instead of a result.
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(child.hProcess, &exitCode);
    return exitCode;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    const std::filesystem::path archive = argv[2];
    unsigned long long bytes = 0;
    double start = Now();
    std::string digest = Fetch(argv[1], archive, argv[3], bytes);
    // Taken before the digest is compared, so download_ms covers connecting, writing and hashing,
    // and unpack_ms includes starting tar.
    double fetched = Now();
    // The comparison is exact and Hex writes lowercase, so the expected digest must be lowercase
    // too.
    if (digest.empty() || std::wstring(digest.begin(), digest.end()) != argv[4]) {
        fprintf(stderr, "the download failed or its digest differs: %s\n", digest.c_str());
        return 1;
    }
    DWORD exitCode = Unpack(archive);
    double unpacked = Now();
    // The figures are printed even when tar failed; the exit code tells the two cases apart.
    printf("download_ms=%.1f unpack_ms=%.1f bytes=%llu\n", fetched - start, unpacked - fetched, bytes);
    return exitCode == 0 ? 0 : 1;
}
