#include "services/download.h"

#include "services/failed.h"
#include "services/files.h"
#include "services/github_token.h"
#include "services/hosts.h"
#include "services/messages.h"
#include "services/report.h"
#include "services/resume.h"
#include "services/retry.h"
#include "services/text.h"
#include "services/unique.h"
#include "services/url.h"

#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using UniqueInternet = Unique<CloseWith<WinHttpCloseHandle>>;

// One attempt, shared by the job's thread and the thread that talks to WinHTTP for it. WinHTTP
// under Wine can't be interrupted while it waits (closing the request handle doesn't end a
// blocked call), so the job's thread only watches: it gives up on an attempt by marking it
// abandoned, after which the reading thread touches nothing of the caller's.
struct Attempt {
    // Set before the reading thread starts.
    std::wstring url;
    CrackedUrl parts;
    std::wstring headers;
    NetworkLimits limits;
    bool followRedirects = true;
    HANDLE file = INVALID_HANDLE_VALUE; // owned by the job's thread
    std::string* body = nullptr;
    fs::path sourceRecord; // resumable files: what the partial bytes came from
    uint64_t resumeFrom = 0;
    uint64_t expectedTotal = 0;
    std::string validator;
    const Checksum* checksum = nullptr; // hash the file's bytes as they are written

    UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    std::atomic<int> phase{0}; // 0 waiting for the answer, 1 reading the body, 2 ended
    std::atomic<uint64_t> received{0};
    // Written before phase 1: the answer.
    DWORD status = 0;
    uint64_t length = 0; // the whole file's size, 0 when unknown
    std::string newValidator;
    std::string remaining, reset, retryAfter;
    std::wstring location;
    // Written before phase 2.
    AttemptEnding ending = AttemptEnding::Broken;
    DWORD error = 0;
    std::optional<std::string> digest; // of the whole file, once complete

    std::mutex mutex;
    bool abandoned = false; // under mutex
};

std::wstring Header(HINTERNET request, DWORD query, const wchar_t* name, DWORD maxChars = 2048) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, query, name, WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size / sizeof(wchar_t) > maxChars)
        return {};
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, query, name, text.data(), &size, WINHTTP_NO_HEADER_INDEX)) return {};
    text.resize(size / sizeof(wchar_t));
    return text;
}

std::string Ascii(const std::wstring& text) {
    std::string ascii;
    for (wchar_t c : text)
        ascii += c < 0x80 ? char(c) : '?';
    return ascii;
}

std::string CustomHeader(HINTERNET request, const wchar_t* name) {
    return Ascii(Header(request, WINHTTP_QUERY_CUSTOM, name, 256));
}

bool SetFileEnd(HANDLE file, uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

// A drive that runs full may take part of a write and say nothing (Wine does): the rest is written
// again, which then fails with the reason, and a write that gets nowhere is the drive being full.
bool WriteAll(HANDLE file, const char* data, DWORD count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, count, &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

class Reader {
  public:
    explicit Reader(std::shared_ptr<Attempt> attempt) : a_(std::move(attempt)) {
        if (a_->checksum && a_->file != INVALID_HANDLE_VALUE) hash_.emplace(a_->checksum->algorithm);
    }

    void Run() noexcept {
        try {
            End(Talk());
        } catch (...) { // out of memory: the attempt failed, nothing may leave this thread
            End(AttemptEnding::Broken);
        }
    }

  private:
    AttemptEnding Talk() {
        UniqueInternet root(WinHttpOpen(L"Gravelorn-Setup", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!root) return AttemptEnding::ConnectFailed;
        const NetworkLimits& limits = a_->limits;
        WinHttpSetTimeouts(root.get(), int(limits.resolveMs), int(limits.connectMs), int(limits.sendMs),
                           int(limits.headersMs));
        UniqueInternet connection(WinHttpConnect(root.get(), a_->parts.host, a_->parts.port, 0));
        if (!connection) return AttemptEnding::ConnectFailed;
        std::wstring path = std::wstring(a_->parts.path) + a_->parts.extra;
        UniqueInternet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                                  WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                  a_->parts.secure() ? WINHTTP_FLAG_SECURE : 0));
        if (!request) return AttemptEnding::ConnectFailed;
        // A fresh connection each time: a pooled one that the server has closed meanwhile fails the
        // request under Wine instead of being replaced, and an attempt given up leaves its own behind.
        DWORD features = WINHTTP_DISABLE_KEEP_ALIVE | (a_->followRedirects ? 0 : WINHTTP_DISABLE_REDIRECTS);
        WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
        if (!WinHttpSendRequest(request.get(), a_->headers.c_str(), DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, 0,
                                0) ||
            !WinHttpReceiveResponse(request.get(), nullptr))
            return GetLastError() == ERROR_WINHTTP_TIMEOUT ? AttemptEnding::TimedOut
                                                           : AttemptEnding::ConnectFailed;
        AttemptEnding answer = ReadAnswer(request.get());
        a_->phase.store(1, std::memory_order_release);
        SetEvent(a_->wake.get());
        if (answer != AttemptEnding::Complete) return answer;
        return ReadBody(request.get());
    }

    // The status and headers, and whether the body is one to keep.
    AttemptEnding ReadAnswer(HINTERNET request) {
        DWORD status = 0, size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        a_->status = status;
        a_->remaining = CustomHeader(request, L"x-ratelimit-remaining");
        a_->reset = CustomHeader(request, L"x-ratelimit-reset");
        a_->retryAfter = CustomHeader(request, L"retry-after");
        a_->location = Header(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, 8192);
        uint64_t contentLength = ParseContentLength(
            Header(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, 64));
        uint64_t from = 0;
        if (status == 200) {
            a_->length = contentLength;
            a_->newValidator = ResumeValidator(
                Ascii(Header(request, WINHTTP_QUERY_ETAG, WINHTTP_HEADER_NAME_BY_INDEX, 512)),
                Ascii(Header(request, WINHTTP_QUERY_LAST_MODIFIED, WINHTTP_HEADER_NAME_BY_INDEX, 256)));
        } else if (status == 206 && a_->resumeFrom > 0) {
            ContentRange range;
            std::string text =
                Ascii(Header(request, WINHTTP_QUERY_CONTENT_RANGE, WINHTTP_HEADER_NAME_BY_INDEX, 256));
            if (!ParseContentRange(text, range) || !ContinuesFile(range, a_->resumeFrom, a_->expectedTotal))
                return AttemptEnding::Mismatch;
            from = a_->resumeFrom;
            a_->length = range.total;
            a_->newValidator = a_->validator;
        } else if (status == 416 && a_->resumeFrom > 0) {
            return AttemptEnding::Mismatch;
        } else {
            return AttemptEnding::Refused;
        }
        if (a_->body && a_->length > MaxMemoryBody) return AttemptEnding::Overflow;
        std::lock_guard lock(a_->mutex);
        if (a_->abandoned) return AttemptEnding::Cancelled;
        if (a_->file != INVALID_HANDLE_VALUE) {
            if (hash_ && !HashKeptBytes(from)) return WriteFailure();
            if (!SetFileEnd(a_->file, from)) return WriteFailure();
            if (!a_->sourceRecord.empty() && from == 0)
                WriteSourceRecord(a_->sourceRecord, {a_->url, a_->newValidator, a_->length});
        }
        a_->received.store(from, std::memory_order_release);
        return AttemptEnding::Complete;
    }

    // The bytes an earlier attempt or run kept, which this answer continues, are hashed first.
    // Called under the attempt's mutex.
    bool HashKeptBytes(uint64_t from) {
        buffer_.resize(1 << 20);
        for (uint64_t at = 0; at < from;) {
            OVERLAPPED position{};
            position.Offset = DWORD(at);
            position.OffsetHigh = DWORD(at >> 32);
            DWORD got = 0;
            DWORD want = DWORD(std::min<uint64_t>(buffer_.size(), from - at));
            if (!ReadFile(a_->file, buffer_.data(), want, &got, &position) || got == 0) return false;
            hash_->Add(buffer_.data(), got);
            at += got;
        }
        return true;
    }

    AttemptEnding ReadBody(HINTERNET request) {
        uint64_t received = a_->received.load(std::memory_order_acquire);
        uint64_t start = received;
        int lastPercent = -2;
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(request, &available)) return AttemptEnding::Broken;
            if (available == 0) break;
            if (buffer_.size() < available) buffer_.resize(available);
            DWORD read = 0;
            if (!WinHttpReadData(request, buffer_.data(), available, &read)) return AttemptEnding::Broken;
            if (read == 0) break;
            // More than the answer announced, or than any record could be: the server is wrong.
            if (a_->length > 0 && received + read > a_->length) return AttemptEnding::Overflow;
            if (a_->body && received - start + read > MaxMemoryBody) return AttemptEnding::Overflow;
            {
                std::lock_guard lock(a_->mutex);
                if (a_->abandoned) return AttemptEnding::Cancelled;
                if (a_->file != INVALID_HANDLE_VALUE && !WriteAll(a_->file, buffer_.data(), read))
                    return WriteFailure();
                if (hash_) hash_->Add(buffer_.data(), read);
                if (a_->body) a_->body->append(buffer_.data(), read);
            }
            received += read;
            a_->received.store(received, std::memory_order_release);
            int percent = DownloadPercent(received, a_->length);
            if (percent != lastPercent) {
                lastPercent = percent;
                SetEvent(a_->wake.get());
            }
        }
        if (!DownloadComplete(received, a_->length, false)) return AttemptEnding::Broken;
        if (hash_) a_->digest = hash_->Finish();
        return AttemptEnding::Complete;
    }

    AttemptEnding WriteFailure() {
        a_->error = GetLastError();
        return AttemptEnding::WriteFailed;
    }

    void End(AttemptEnding ending) {
        a_->ending = ending;
        a_->phase.store(2, std::memory_order_release);
        SetEvent(a_->wake.get());
    }

    std::shared_ptr<Attempt> a_;
    std::vector<char> buffer_;
    std::optional<StreamHash> hash_;
};

// Shows a labelled transfer's progress; lives on the job's thread, across the attempts.
class Progress {
  public:
    Progress(const std::wstring* label, const std::function<void(uint64_t, uint64_t)>& sink)
        : label_(label), sink_(sink) {}
    void Show(uint64_t received, uint64_t length) {
        if (sink_) {
            if (received != lastReceived_ || length != lastLength_) sink_(received, length);
            lastReceived_ = received;
            lastLength_ = length;
            return;
        }
        if (!label_ || received == 0) return;
        int percent = DownloadPercent(received, length);
        if (percent == lastPercent_) return;
        // Every whole percent in turn, as if each chunk had been seen: the window and console get
        // the same steps however the reading thread's chunks fell between two looks.
        int first = lastPercent_ >= 0 && percent > lastPercent_ ? lastPercent_ + 1 : percent;
        std::wstring status = DownloadStatusText(*label_, received, length);
        for (int step = first; step <= percent; ++step)
            ReportStep(step, status);
        lastPercent_ = percent;
    }

  private:
    const std::wstring* label_;
    const std::function<void(uint64_t, uint64_t)>& sink_;
    int lastPercent_ = -2;
    uint64_t lastReceived_ = 0, lastLength_ = 0;
};

void Abandon(Attempt& attempt) {
    std::lock_guard lock(attempt.mutex);
    attempt.abandoned = true;
}

// Watches one attempt from the job's thread: its progress, the time limits and the cancel button.
AttemptEnding Supervise(const std::shared_ptr<Attempt>& attempt, Progress& progress) {
    const NetworkLimits& limits = attempt->limits;
    const ULONGLONG started = GetTickCount64();
    // (time, bytes) a few times a second: what arrived within the last stallMs.
    std::deque<std::pair<ULONGLONG, uint64_t>> samples;
    for (;;) {
        WaitForSingleObject(attempt->wake.get(), 250);
        const ULONGLONG now = GetTickCount64();
        int phase = attempt->phase.load(std::memory_order_acquire);
        if (phase >= 1) progress.Show(attempt->received.load(std::memory_order_acquire), attempt->length);
        if (phase == 2) return attempt->ending;
        if (StopRequested()) {
            Abandon(*attempt);
            return AttemptEnding::Cancelled;
        }
        if (phase == 0) {
            if (now - started >= limits.headersMs) {
                Abandon(*attempt);
                return AttemptEnding::TimedOut;
            }
            continue;
        }
        uint64_t received = attempt->received.load(std::memory_order_acquire);
        samples.emplace_back(now, received);
        while (samples.size() >= 2 && samples[1].first + limits.stallMs <= now)
            samples.pop_front();
        if (samples.front().first + limits.stallMs <= now &&
            received - samples.front().second < limits.stallBytes) {
            Abandon(*attempt);
            return AttemptEnding::Stalled;
        }
    }
}

// Waits between attempts; false when the user cancels meanwhile.
bool Pause(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now; (now = GetTickCount64()) < end;) {
        if (StopRequested()) return false;
        Sleep(DWORD(std::min<ULONGLONG>(end - now, 100)));
    }
    return !StopRequested();
}

uint64_t FileSize(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? uint64_t(size.QuadPart) : 0;
}

// One request, on the job's thread: its attempts in turn, the redirects of an API request, and
// what carries over from one attempt to the next (the partial bytes and what they came from).
class Session {
  public:
    Session(const DownloadRequest& request, DownloadResult& result)
        : request_(request), result_(result), limits_(CurrentNetworkLimits()),
          progress_(request.label, request.progress) {}

    void Run() {
        std::wstring url = request_.url;
        CrackedUrl origin;
        if (!CrackUrl(url, origin)) return;
        if (request_.file && !OpenFile()) return;
        if (request_.gitHubApi) token_ = GitHubToken();
        const size_t bodyStart = request_.body ? request_.body->size() : 0;
        int redirects = 0;
        for (int attempt = 0;;) {
            if (StopRequested()) {
                result_.cancelled = true;
                return;
            }
            auto a = std::make_shared<Attempt>();
            a->url = url;
            if (!CrackUrl(url, a->parts)) return;
            a->limits = limits_;
            a->followRedirects = !request_.gitHubApi;
            a->headers = Headers(origin, a->parts);
            a->file = file_.get();
            a->checksum = request_.checksum;
            a->body = request_.body;
            if (request_.body) request_.body->resize(bodyStart); // a lookup tried again starts over
            if (request_.resume) {
                a->sourceRecord = PartialSourcePath(*request_.file);
                a->resumeFrom = resumeFrom_;
                a->expectedTotal = expectedTotal_;
                a->validator = validator_;
            }
            std::thread([a] { Reader(a).Run(); }).detach();
            AttemptEnding ending = Supervise(a, progress_);
            if (ending == AttemptEnding::Complete && CutOff(*a)) ending = AttemptEnding::CutOff;
            if (a->phase.load(std::memory_order_acquire) >= 1) Remember(*a);
            if (a->phase.load(std::memory_order_acquire) >= 1 && a->status == 206 &&
                ending != AttemptEnding::Mismatch)
                result_.continued = true;
            if (ending == AttemptEnding::Complete) return Finish(*a);
            if (ending == AttemptEnding::Cancelled) {
                result_.cancelled = true;
                return;
            }
            if (ending == AttemptEnding::WriteFailed) {
                result_.writeError = a->error;
                return;
            }
            if (ending == AttemptEnding::Refused && IsRedirect(a->status) && !a->followRedirects &&
                ++redirects <= 10) {
                url = ResolveLocation(a->location, a->parts);
                if (url.empty()) return LogStatus(a->status);
                continue;
            }
            if (ending == AttemptEnding::Mismatch) StartOver();
            if (!Retryable(ending, a->status) || attempt >= limits_.retries) {
                if (ending == AttemptEnding::Refused)
                    LogStatus(a->status);
                else
                    Log(L"(" + std::wstring(a->parts.host) + L": " + EndingCause(ending, a->status, limits_) +
                        L" - giving up)");
                return;
            }
            DWORD pause = RetryPause(ending, attempt, limits_);
            ++attempt;
            Log(L"(" + std::wstring(a->parts.host) + L": " + EndingCause(ending, a->status, limits_) +
                L" - trying again" + (pause ? L" in " + SecondsText(pause) : L"") + L")");
            PrepareResume(*a);
            if (!Pause(pause)) {
                result_.cancelled = true;
                return;
            }
        }
    }

  private:
    static bool IsRedirect(DWORD status) {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    bool OpenFile() {
        const fs::path target = request_.resume ? PartialDownloadPath(*request_.file) : *request_.file;
        file_.reset(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                request_.resume ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
        if (!file_) {
            result_.writeError = GetLastError();
            return false;
        }
        if (!request_.resume) return true;
        PartialSource source = ReadSourceRecord(PartialSourcePath(*request_.file));
        if (uint64_t from = ResumePoint(source, request_.url, FileSize(file_.get()))) {
            resumeFrom_ = from;
            expectedTotal_ = source.length;
            validator_ = source.validator;
            result_.resumedFrom = from;
        }
        return true;
    }

    std::wstring Headers(const CrackedUrl& origin, const CrackedUrl& target) {
        std::wstring headers = L"User-Agent: Gravelorn-Setup\r\n";
        if (request_.gitHubApi) {
            headers += L"Accept: application/vnd.github+json\r\nX-GitHub-Api-Version: 2022-11-28\r\n";
            if (!token_.empty() && TokenMayFollow(origin, target)) {
                headers += L"Authorization: Bearer " + FromUtf8(token_) + L"\r\n";
                result_.tokenSent = true;
            }
        }
        if (request_.resume && resumeFrom_ > 0)
            headers += L"Range: bytes=" + std::to_wstring(resumeFrom_) + L"-\r\nIf-Range: " +
                       FromUtf8(validator_) + L"\r\n";
        return headers;
    }

    // Only the digest tells whether a body without a Content-Length was all of it.
    bool CutOff(const Attempt& a) const {
        if (a.length > 0 || !request_.checksum || !request_.file) return false;
        return !a.digest || *a.digest != request_.checksum->digest;
    }

    void Remember(const Attempt& a) {
        result_.status = a.status;
        result_.rateLimitRemaining = a.remaining;
        result_.rateLimitReset = a.reset;
        result_.retryAfter = a.retryAfter;
    }

    // The next attempt continues what this one wrote, when the answer said what it was.
    void PrepareResume(const Attempt& a) {
        if (!request_.resume) return;
        if (a.phase.load(std::memory_order_acquire) >= 1 && (a.status == 200 || a.status == 206)) {
            validator_ = a.newValidator;
            expectedTotal_ = a.length;
        }
        resumeFrom_ = validator_.empty() ? 0 : FileSize(file_.get());
        if (expectedTotal_ > 0 && resumeFrom_ >= expectedTotal_) resumeFrom_ = 0;
    }

    void StartOver() {
        validator_.clear();
        resumeFrom_ = expectedTotal_ = 0;
        if (request_.resume) DeleteOneFile(PartialSourcePath(*request_.file));
    }

    void LogStatus(DWORD status) {
        Log(L"(" + WithoutCredentials(request_.url) + L" answered " + std::to_wstring(status) + L")");
    }

    void Finish(const Attempt& a) {
        if (request_.checksum) result_.digest = a.digest;
        if (request_.resume) {
            file_.reset();
            const fs::path partial = PartialDownloadPath(*request_.file);
            if (!MovePathReplacing(partial, *request_.file)) {
                result_.writeError = GetLastError();
                return;
            }
            DeleteOneFile(PartialSourcePath(*request_.file));
        }
        result_.complete = true;
    }

    const DownloadRequest& request_;
    DownloadResult& result_;
    NetworkLimits limits_;
    Progress progress_;
    UniqueFile file_;
    std::string token_;
    uint64_t resumeFrom_ = 0;
    uint64_t expectedTotal_ = 0;
    std::string validator_;
};

} // namespace

DownloadResult Download(const DownloadRequest& request) {
    DownloadResult result;
    if (request.resume && !request.file) return result;
    Session(request, result).Run();
    return result;
}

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
