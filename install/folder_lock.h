#pragma once
#include "services/failed.h"
#include "services/unique.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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

// A folder's full path in the one spelling the lock compares: no \\?\ or \\.\ prefix, one
// backslash between parts and none at the end, and a drive's share on this computer by the names
// localhost and 127.0.0.1 (\\localhost\C$\Games) as the drive itself (C:\Games). `otherLocalShare`
// is set for a drive's share reached by another name of this computer (its own name, another
// loopback address): the spelling is then the drive's, which that name can't be matched with.
std::wstring LockSpelling(const std::wstring& fullPath,
                          const std::function<bool(std::wstring_view server)>& isThisComputer,
                          bool& otherLocalShare);
// One folder, however it is spelt: upper case, with links, short names and ".." resolved as far
// as the folder exists. A part that doesn't exist yet is kept as written, so the key is the same
// before and after the folder is made.
std::wstring FolderLockKey(const fs::path& folder);
// The name of the lock object for a key: kernel object names may hold no backslash.
std::wstring FolderLockName(const std::wstring& key);

// "Another Gravelorn setup is already working in <folder>. ...", naming the folder as the user gave it.
UserMessage FolderBusyMessage(const std::wstring& shownFolder);
// Takes the install folder for this job, or throws Failed when another setup is working in it.
// Taken on the job's thread, which releases it again.
FolderLock LockInstallFolder(const fs::path& folder, const std::wstring& shownFolder);
