#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What the tools stage shows while its downloads run side by side, told by the threads that run
// them: one status that names the downloads in flight with the bytes of all of them together, and
// one bar (the console's figure) for those bytes, which never goes down. An unpack while nothing
// downloads shows as "Unpacking <name>" with a bar that can't measure it.
class ToolsProgress {
  public:
    struct Download {
        std::wstring name;
        uint64_t size = 0; // as the lookup gave it; 0 until an answer says
    };
    // In the order they start in, which is the order the status names them in.
    explicit ToolsProgress(std::vector<Download> downloads);

    void Started(size_t download);
    // The bytes the download's file holds, and its whole size when known.
    void Bytes(size_t download, uint64_t received, uint64_t length);
    // The file is whole (or the download ended).
    void Finished(size_t download);
    void Unpacking(size_t download);
    void Unpacked(size_t download);

  private:
    enum class State { Waiting, Downloading, Done };
    struct Entry {
        Download download;
        uint64_t received = 0;
        State state = State::Waiting;
    };
    void Show(); // under mutex_

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::vector<size_t> inFlight_; // in the order they started
    size_t unpacking_ = SIZE_MAX;
    int shownPercent_ = -2;
    std::wstring shownStatus_;
    std::vector<size_t> shownFlight_;
};

// "Downloading the tools: Clang, CMake: 96 MB of 277 MB" for the downloads in flight when there
// are several downloads in all; a tool downloaded alone keeps its own "Downloading Clang: ...".
// Without a known total, the figure stands alone.
std::wstring ToolsDownloadText(const std::vector<std::wstring>& inFlight, bool alone, uint64_t received,
                               uint64_t total);
