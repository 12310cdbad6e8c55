/*
 * Keeps what is known of each download and turns it into one status line and one percentage for
 * the whole stage. The calls take mutex_, change the shared state, and all but Unpacked end in
 * Show, which compares the result with what was last shown. A download is named by its place in
 * the list given to the constructor, so every index must be below that list's size.
 */
#include "install/tool_progress.h"

#include "services/download.h"
#include "services/report.h"

#include <algorithm>

ToolsProgress::ToolsProgress(std::vector<Download> downloads) {
    for (Download& download : downloads)
        entries_.push_back({std::move(download)});
}

void ToolsProgress::Started(size_t download) {
    std::lock_guard lock(mutex_);
    entries_[download].state = State::Downloading;
    // Threads may report their starts out of turn: with 0 and 2 in flight, 1 goes between them, so
    // the names keep the list's order.
    inFlight_.insert(std::upper_bound(inFlight_.begin(), inFlight_.end(), download), download);
    Show();
}

void ToolsProgress::Bytes(size_t download, uint64_t received, uint64_t length) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[download];
    entry.received = received;
    // A length of 0 means unknown and must not wipe out the size the lookup gave.
    if (length > 0) entry.download.size = length;
    Show();
}

void ToolsProgress::Finished(size_t download) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[download];
    entry.state = State::Done;
    // A whole file counts all of its bytes, however the last of them were seen.
    if (entry.download.size > 0) entry.received = entry.download.size;
    std::erase(inFlight_, download);
    Show();
}

void ToolsProgress::Unpacking(size_t download) {
    std::lock_guard lock(mutex_);
    unpacking_ = download;
    Show();
}

void ToolsProgress::Unpacked(size_t download) {
    std::lock_guard lock(mutex_);
    if (unpacking_ == download) unpacking_ = SIZE_MAX;
}

void ToolsProgress::Show() {
    if (inFlight_.empty()) {
        if (unpacking_ == SIZE_MAX) return;
        std::wstring status = L"Unpacking " + entries_[unpacking_].download.name;
        if (status == shownStatus_) return;
        shownStatus_ = status;
        // With this empty, the next download's status differs from it and is shown even at an
        // unchanged percent.
        shownFlight_.clear();
        ShowUnmeasuredProgress();
        PostToUi(MsgStatus, status, 0);
        return;
    }
    uint64_t received = 0, total = 0;
    bool known = true;
    // Waiting and finished downloads count too, and a single unknown size leaves the whole without
    // a percentage.
    for (const Entry& entry : entries_) {
        received += entry.received;
        total += entry.download.size;
        known = known && entry.download.size > 0;
    }
    // As a single download does, the figures show once bytes come.
    if (received == 0) return;
    std::vector<std::wstring> names;
    for (size_t download : inFlight_)
        names.push_back(entries_[download].download.name);
    int percent = known ? DownloadPercent(received, total) : -1;
    // The bar never goes back: a size learned late, or a download started over, holds it.
    if (percent < shownPercent_) percent = shownPercent_;
    std::wstring status = ToolsDownloadText(names, entries_.size() == 1, received, known ? total : 0);
    if (percent == shownPercent_ && inFlight_ == shownFlight_) return;
    // Every whole percent in turn, as a single download shows them.
    int first = shownPercent_ >= 0 && percent > shownPercent_ ? shownPercent_ + 1 : percent;
    for (int step = first; step <= percent; ++step)
        ReportStep(step, status);
    shownPercent_ = percent;
    shownStatus_ = status;
    shownFlight_ = inFlight_;
}

std::wstring ToolsDownloadText(const std::vector<std::wstring>& inFlight, bool alone, uint64_t received,
                               uint64_t total) {
    // One download left out of several still gets the shared label, since its bytes are the sum of
    // all.
    if (alone && inFlight.size() == 1) return DownloadStatusText(inFlight.front(), received, total);
    std::wstring label = L"the tools: ";
    for (size_t i = 0; i < inFlight.size(); ++i)
        label += (i ? L", " : L"") + inFlight[i];
    return DownloadStatusText(label, received, total);
}
