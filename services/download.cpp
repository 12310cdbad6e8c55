#include "services/download.h"

#include "services/failed.h"
#include "services/messages.h"
#include "services/report.h"
#include "services/unique.h"

#include <winhttp.h>

#include <cwchar>
#include <fstream>
#include <vector>

namespace {

using UniqueInternet = Unique<CloseWith<WinHttpCloseHandle>>;

struct CrackedUrl {
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    wchar_t extra[2048] = {};
    INTERNET_PORT port = 0;
    INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
};

bool Crack(const std::wstring& url, CrackedUrl& parts) {
    URL_COMPONENTS components{};
    components.dwStructSize = sizeof components;
    components.lpszHostName = parts.host;
    components.dwHostNameLength = DWORD(std::size(parts.host));
    components.lpszUrlPath = parts.path;
    components.dwUrlPathLength = DWORD(std::size(parts.path));
    components.lpszExtraInfo = parts.extra;
    components.dwExtraInfoLength = DWORD(std::size(parts.extra));
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &components)) return false;
    parts.port = components.nPort;
    parts.scheme = components.nScheme;
    return true;
}

// Sends the GET and waits for the answer's headers; redirects are followed by WinHTTP itself.
UniqueInternet SendRequest(HINTERNET connection, const CrackedUrl& parts) {
    std::wstring path = std::wstring(parts.path) + parts.extra;
    DWORD flags = parts.scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    UniqueInternet request(WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request) return request;
    if (!WinHttpSendRequest(request.get(), L"User-Agent: Gravelorn-Setup\r\n", DWORD(-1),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
        request.reset();
    return request;
}

DWORD StatusCode(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    return status;
}

uint64_t ContentLength(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return 0;
    return ParseContentLength(text);
}

class Transfer {
  public:
    Transfer(std::string* body, std::ofstream* file, const std::wstring* label, uint64_t length)
        : body_(body), file_(file), label_(label), length_(length) {}

    // Reads the body to its end; false when cancelled or the file can't take more. A broken read
    // leaves readFailed set.
    bool Run(HINTERNET request) {
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request, &available)) return Broken();
            if (available == 0) return true;
            if (CancelRequested) return false;
            if (buffer_.size() < available) buffer_.resize(available);
            DWORD read = 0;
            if (!WinHttpReadData(request, buffer_.data(), available, &read)) return Broken();
            if (read == 0) return true;
            Deliver(read);
            if (file_ && !*file_) return false; // the disk is full: the rest is no use
        }
    }
    uint64_t received = 0;
    bool readFailed = false;

  private:
    bool Broken() {
        readFailed = true;
        return true;
    }
    void Deliver(DWORD count) {
        if (body_) body_->append(buffer_.data(), count);
        if (file_) file_->write(buffer_.data(), std::streamsize(count));
        received += count;
        if (!label_) return;
        int percent = DownloadPercent(received, length_);
        if (percent == lastPercent_) return;
        ReportStepProgress(percent);
        PostToUi(MsgStatus, DownloadStatusText(*label_, received, length_), 0);
        lastPercent_ = percent;
    }
    std::string* body_;
    std::ofstream* file_;
    const std::wstring* label_;
    uint64_t length_;
    std::vector<char> buffer_;
    int lastPercent_ = -2;
};

} // namespace

int DownloadPercent(uint64_t received, uint64_t length) {
    if (length == 0) return -1;
    return int(received * 100 / length);
}

std::wstring DownloadStatusText(const std::wstring& label, uint64_t received, uint64_t length) {
    constexpr double Megabyte = 1048576.0;
    // Both figures round the same way, so the running one never passes the total.
    wchar_t total[64] = {};
    if (length > 0) swprintf(total, 64, L" of %.0f MB", double(length) / Megabyte);
    wchar_t text[256] = {};
    swprintf(text, 256, L"Downloading %ls: %.0f MB%ls", label.c_str(), double(received) / Megabyte, total);
    text[255] = L'\0'; // a label too long for the buffer is cut, never left unterminated
    return text;
}

uint64_t ParseContentLength(std::wstring_view text) {
    if (text.empty() || text.size() > 19) return 0;
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return 0;
        value = value * 10 + uint64_t(c - L'0');
    }
    return value;
}

bool DownloadComplete(uint64_t received, uint64_t length, bool readFailed) {
    // A connection that broke is never a whole body, even when the server gave no length.
    if (readFailed) return false;
    return length == 0 || received == length;
}

bool Download(const std::wstring& url, std::string* body, const std::filesystem::path* file,
              const std::wstring* label) {
    CrackedUrl parts;
    if (!Crack(url, parts)) return false;
    UniqueInternet root(WinHttpOpen(L"Gravelorn-Setup", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!root) return false;
    WinHttpSetTimeouts(root.get(), 15000, 15000, 30000, 60000);
    UniqueInternet connection(WinHttpConnect(root.get(), parts.host, parts.port, 0));
    if (!connection) return false;
    UniqueInternet request = SendRequest(connection.get(), parts);
    if (!request) return false;
    DWORD status = StatusCode(request.get());
    uint64_t length = ContentLength(request.get());
    std::ofstream out;
    // Created before the status is looked at: a refused request leaves an empty file behind.
    if (file) out.open(*file, std::ios::out | std::ios::binary | std::ios::trunc);
    if (status != 200 || (file && !out.is_open())) return false;
    Transfer transfer(body, file ? &out : nullptr, label, length);
    if (!transfer.Run(request.get())) return false;
    if (file) {
        out.close();
        if (out.fail()) return false; // a full disk must not pass for a whole download
    }
    return DownloadComplete(transfer.received, length, transfer.readFailed);
}
