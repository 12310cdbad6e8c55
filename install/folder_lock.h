#pragma once
#include "services/unique.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Owns the install folder for one job: while it is held, another setup that wants the same folder
// ends at once. The system drops it with the process, however that ends (kill -9 included).
class FolderLock {
  public:
    FolderLock() = default;
    explicit FolderLock(UniqueHandle mutex) : mutex_(std::move(mutex)) {}
    FolderLock(FolderLock&&) = default;
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();

  private:
    void Release() noexcept;
    UniqueHandle mutex_;
};

// One folder, however it is spelt: upper case, with links, short names and ".." resolved as far
// as the folder exists. A part that doesn't exist yet is kept as written.
std::wstring FolderLockKey(const fs::path& folder);
// The name of the lock object for a key: kernel object names may hold no backslash.
std::wstring FolderLockName(const std::wstring& key);

// Takes the install folder for this job, or throws Failed when another setup is working in it.
// Taken on the job's thread, which releases it again.
FolderLock LockInstallFolder(const fs::path& folder, const std::wstring& shownFolder);
