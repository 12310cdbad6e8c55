#include "services/system_dlls.h"

#include "services/compat.h"

#include <delayimp.h>

#include <string>

void LoadDllsFromTheSystemFolderOnly() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The current folder out of the search too, for anything that still searches the old way.
    SetDllDirectoryW(L"");
}

HMODULE LoadSystemDll(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The delay-load helper asks this before it loads a DLL itself; a DLL given here is the one used.
static FARPROC WINAPI LoadDelayedDllFromTheSystemFolder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    std::wstring name;
    for (const char* c = info->szDll; *c; ++c)
        name += wchar_t(static_cast<unsigned char>(*c));
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadSystemDll(name.c_str())));
}

// Defined in this file, which the entry's first call brings into the link, so that this definition
// is the one the delay-load helper meets.
DelayLoadHookConst PfnDliHook __pfnDliNotifyHook2 = LoadDelayedDllFromTheSystemFolder;
