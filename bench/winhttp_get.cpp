// The limit for downloads: the plainest WinHTTP GET, reading the body into a file.
//   bench_winhttp_get <http url> <output file>
#include "services/unique.h"

#include <winhttp.h>

#include <cstdio>
#include <vector>

namespace {

// wmain splits the URL, then opens session, connection and request, each made from the one before
// and owned by a Unique that closes it with WinHttpCloseHandle. The body is then copied to the
// file piece by piece, with the bytes counted on the way.
struct InternetTraits {
    using Type = HINTERNET;
    static Type Empty() noexcept { return nullptr; }
    static void Close(Type h) noexcept { WinHttpCloseHandle(h); }
};
using UniqueInternet = Unique<InternetTraits>;

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    wchar_t host[256], path[2048];
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // Giving buffers with their sizes makes WinHttpCrackUrl copy out terminated strings, as
    // WinHttpConnect needs for the host; a part too long for its buffer fails the call.
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(argv[1], 0, 0, &parts)) return 1;
    UniqueInternet session(WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0));
    // A null handle passes down the chain, so the one test of request covers all three opens.
    UniqueInternet connection(session ? WinHttpConnect(session.get(), host, parts.nPort, 0) : nullptr);
    UniqueInternet request(
        connection ? WinHttpOpenRequest(connection.get(), L"GET", path, nullptr, nullptr, nullptr, 0)
                   : nullptr);
    if (!request || !WinHttpSendRequest(request.get(), nullptr, 0, nullptr, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        return 1;
    // The file is created only once a response has arrived, so a failed request doesn't empty an
    // existing one.
    UniqueFile file(CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    std::vector<char> buffer;
    unsigned long long total = 0;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.get(), &available) || available == 0) break;
        // The buffer only grows: after a piece of 8192 bytes, one of 4096 reuses it.
        if (buffer.size() < available) buffer.resize(available);
        DWORD got = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), available, &got) || got == 0) break;
        DWORD written = 0;
        // A read may return less than was announced, so got sets the length written.
        WriteFile(file.get(), buffer.data(), got, &written, nullptr);
        total += got;
    }
    printf("bytes=%llu\n", total);
    return 0;
}
