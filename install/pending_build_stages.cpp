#include "install/stages.h"

// Stages this version of Setup doesn't have yet end the job honestly rather than pretend.
static void NotYet(const wchar_t* what) {
    throw Failed(std::wstring(what) + L" isn't part of this version of Setup yet.");
}

void PrepareTools(const Job&) {
    NotYet(L"Checking the build tools");
}
void PrepareSource(const Job&) {
    NotYet(L"Getting the source code");
}
void RunBuild(const Job&) {
    NotYet(L"Building the game");
}
void FinishBuild(Job&) {
    NotYet(L"Checking the build");
}
