#include "install/stages.h"

// Stages this version of Setup doesn't have yet end the job honestly rather than pretend.
void FreeUpSpace(Job&) {
    throw Failed(L"Freeing up space isn't part of this version of Setup yet.");
}
void DeleteDiscImage(Job& job) {
    if (job.choices.deleteDiscImage)
        throw Failed(L"Deleting the disc image isn't part of this version of Setup yet.");
}
