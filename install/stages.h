#pragma once
#include "install/job.h"

// The stages of a job, in the order Install runs them; each throws Failed to end the job.
void CheckDisc(const Job& job);
void CheckDiskSpace(const Job& job);
void PrepareTools(Job& job);
// False when an update broke off half way and the code was taken back to the commit it had: the
// build is then of that commit, and no marker may call it current.
bool PrepareSource(const Job& job);
void RunBuild(const Job& job);
void FinishBuild(Job& job);
void FreeUpSpace(Job& job);
void DeleteDiscImage(Job& job);

// Deletes the build marker and makes sure it is gone: from the source stage on, the folder's old
// build is no longer what the marker says.
void RemoveBuildMarker(const Job& job);
