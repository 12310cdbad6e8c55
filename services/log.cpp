#include "services/log.h"

#include "services/text.h"

AppendStream LogStream;
std::mutex LogMutex;

void AppendStream::open(const std::wstring& path) {
    failed_ = false;
    file_ = UniqueFile(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Unbuffered: each line is on disk once written, also when the setup ends abnormally.
void AppendStream::write(const std::string& bytes) {
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        failed_ = true;
}

void OpenLog(const std::wstring& path) {
    std::lock_guard lock(LogMutex);
    LogStream.open(path);
}

void CloseLog() {
    std::lock_guard lock(LogMutex);
    LogStream.close();
}

static std::string FileBytes(const std::string& utf8) {
    std::string bytes;
    bytes.reserve(utf8.size() + 2);
    for (char c : utf8) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    bytes += "\r\n";
    return bytes;
}

std::string LogFileBytes(const std::wstring& line) {
    return FileBytes(ToUtf8(line));
}

void AppendToLog(const std::string& utf8) {
    std::lock_guard lock(LogMutex);
    if (LogStream.good()) LogStream.write(FileBytes(utf8));
}
