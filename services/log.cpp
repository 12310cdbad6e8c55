#include "services/log.h"

#include "services/text.h"

AppendStream LogStream;
std::mutex LogMutex;

DWORD AppendStream::open(const std::wstring& path) {
    failed_ = false;
    file_ = UniqueFile(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_ ? 0 : GetLastError();
}

// Unbuffered: each line is on disk once written, also when the setup ends abnormally.
void AppendStream::write(std::string_view bytes) {
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        failed_ = true;
}

DWORD OpenLog(const std::wstring& path) {
    std::lock_guard lock(LogMutex);
    return LogStream.open(path);
}

void CloseLog() {
    std::lock_guard lock(LogMutex);
    LogStream.close();
}

// UTF-8 as setup.log stores it: every line feed as CR LF, and CR LF at the end.
void LogLineBytes(std::string_view utf8, std::string& bytes) {
    bytes.clear();
    for (size_t at = 0;;) {
        size_t feed = utf8.find('\n', at);
        bytes.append(utf8.data() + at, (feed == std::string_view::npos ? utf8.size() : feed) - at);
        bytes += "\r\n";
        if (feed == std::string_view::npos) return;
        at = feed + 1;
    }
}

std::string LogFileBytes(const std::wstring& line) {
    std::string clean, bytes;
    CleanUtf8(ToUtf8(line), clean);
    LogLineBytes(clean, bytes);
    return bytes;
}

void AppendLinesToLog(std::string_view bytes) {
    std::lock_guard lock(LogMutex);
    if (LogStream.good()) LogStream.write(bytes);
}
