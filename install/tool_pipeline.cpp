#include "install/tool_pipeline.h"

#include "install/job.h"
#include "install/tool_download.h"
#include "install/tool_folder.h"
#include "install/tool_progress.h"
#include "services/failed.h"
#include "services/report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

std::vector<size_t> DownloadOrder(const std::vector<uint64_t>& sizes) {
    std::vector<size_t> order(sizes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if ((sizes[a] == 0) != (sizes[b] == 0)) return sizes[b] == 0;
        if (sizes[a] != sizes[b]) return sizes[a] > sizes[b];
        return a < b;
    });
    return order;
}

namespace {

// Threads that are always joined, however the job's thread leaves the stage.
class Threads {
  public:
    ~Threads() { JoinAll(); }
    template <class Work> void Start(Work&& work) { threads_.emplace_back(std::forward<Work>(work)); }
    void JoinAll() {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
        threads_.clear();
    }

  private:
    std::vector<std::thread> threads_;
};

// The stage's threads and what they share. Lookups and downloads run on threads of their own; the
// job's thread unpacks each archive once it is ready, so only it ever starts a child.
class ToolPipeline {
  public:
    ToolPipeline(const fs::path& toolsFolder, const std::vector<const ToolEntry*>& tools)
        : toolsFolder_(toolsFolder), tools_(tools), assets_(tools.size()), paths_(tools.size()) {}

    std::vector<fs::path> Run() {
        // A folder of the user's in the way is found before anything is asked for.
        for (const ToolEntry* tool : tools_)
            RefuseUsersFolders(toolsFolder_ / tool->name, toolsFolder_ / (tool->name + L".unpacking"));
        LookUp();
        Fetch();
        return paths_;
    }

  private:
    void LookUp() {
        {
            Threads lookups;
            for (size_t i = 0; i < tools_.size(); ++i)
                StartOrStop(lookups, [this, i] {
                    StopScope scope(stop_);
                    Catch([&] { assets_[i] = tools_[i]->resolve(); });
                });
        }
        ThrowFirstFailure();
    }

    void Fetch() {
        std::vector<uint64_t> sizes;
        for (const ReleaseAsset& asset : assets_)
            sizes.push_back(asset.size);
        order_ = DownloadOrder(sizes);
        std::vector<ToolsProgress::Download> downloads;
        for (size_t i : order_)
            downloads.push_back({tools_[i]->name, assets_[i].size});
        progress_.emplace(std::move(downloads));
        fetchers_ = std::min(MaxToolConnections, tools_.size());
        {
            Threads fetchers;
            for (size_t k = 0, count = fetchers_; k < count; ++k)
                StartOrStop(fetchers, [this] { FetchInTurn(); });
            UnpackAsReady();
        }
        ThrowFirstFailure();
    }

    // One connection: the next download in order, until none is left or the stage ends.
    void FetchInTurn() {
        StopScope scope(stop_);
        for (;;) {
            const size_t next = next_.fetch_add(1);
            if (next >= order_.size() || stop_) break;
            const size_t i = order_[next];
            Catch([&] {
                progress_->Started(next);
                FetchArchive(toolsFolder_, *tools_[i], assets_[i], [&](uint64_t received, uint64_t length) {
                    progress_->Bytes(next, received, length);
                });
                progress_->Finished(next);
                std::lock_guard lock(mutex_);
                ready_.push_back(next);
            });
            wake_.notify_all();
        }
        std::lock_guard lock(mutex_);
        --fetchers_;
        wake_.notify_all();
    }

    // On the job's thread: each archive as it is ready, while the others still download. A cancel
    // comes from the window, which wakes nobody here: it is looked for a few times a second.
    void UnpackAsReady() {
        for (;;) {
            size_t next = 0;
            {
                std::unique_lock lock(mutex_);
                while (ready_.empty() && fetchers_ > 0 && !stop_ && !CancelRequested)
                    wake_.wait_for(lock, std::chrono::milliseconds(100));
                if (stop_ || CancelRequested || ready_.empty()) return;
                next = ready_.front();
                ready_.pop_front();
            }
            const size_t i = order_[next];
            Catch([&] {
                progress_->Unpacking(next);
                paths_[i] = UnpackTool(toolsFolder_, *tools_[i], assets_[i]);
                progress_->Unpacked(next);
                Log(tools_[i]->name + L": " + paths_[i].wstring());
            });
        }
    }

    template <class Work> void StartOrStop(Threads& threads, Work&& work) {
        try {
            threads.Start(std::forward<Work>(work));
        } catch (...) { // no thread to be had: the ones started end early, the job with this
            Keep(L"Unexpected error: no thread could be started.");
            throw;
        }
    }

    // What a thread's work throws ends the stage's other work, and the first of it the job.
    template <class Work> void Catch(Work&& work) noexcept {
        try {
            work();
        } catch (const Failed& failed) {
            Keep(failed.message);
        } catch (const std::exception& error) {
            Keep(UnexpectedErrorMessage(error.what()));
        } catch (...) {
            Keep(L"Unexpected error.");
        }
    }

    void Keep(const std::wstring& message) noexcept {
        {
            std::lock_guard lock(mutex_);
            if (!failure_) {
                try {
                    failure_ = message;
                } catch (...) { // out of memory: the job still ends, with the plainest words
                    failure_.emplace();
                }
            }
        }
        stop_ = true;
        wake_.notify_all();
    }

    void ThrowFirstFailure() {
        CheckCancelled();
        std::lock_guard lock(mutex_);
        if (failure_) throw Failed(failure_->empty() ? L"Unexpected error." : *failure_);
    }

    const fs::path& toolsFolder_;
    const std::vector<const ToolEntry*>& tools_;
    std::vector<ReleaseAsset> assets_;
    std::vector<fs::path> paths_;
    std::vector<size_t> order_;
    std::optional<ToolsProgress> progress_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};

    std::mutex mutex_;
    std::condition_variable wake_;
    size_t fetchers_ = 0;      // under mutex_: the download threads still at work
    std::deque<size_t> ready_; // under mutex_: whole, verified archives (places in order_) as they came
    std::optional<std::wstring> failure_; // under mutex_
};

} // namespace

std::vector<fs::path> DownloadTools(const fs::path& toolsFolder, const std::vector<const ToolEntry*>& tools) {
    if (tools.empty()) return {};
    return ToolPipeline(toolsFolder, tools).Run();
}
