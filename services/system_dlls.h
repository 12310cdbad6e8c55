#pragma once
#include <windows.h>

// A DLL of a system name lying beside the executable (a browser's Downloads folder may hold
// anything) or in the current folder is never loaded: from the call on, every DLL the process
// loads by name, and every DLL those need, comes from the system folder. The very first thing the
// entry does; only the C runtime and kernel32 are loaded before it, every other DLL is
// delay-loaded (cmake/delay_load.cmake), and each delay-load goes through LoadSystemDll.
void LoadDllsFromTheSystemFolderOnly();
// A system DLL by name, from the system folder only; null when it isn't there.
HMODULE LoadSystemDll(const wchar_t* name);
