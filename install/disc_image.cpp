/*
 * Deletes the user's disc image on request, but only once the extracted game's marker exists, and
 * adds the outcome to the completion message. A failed deletion is only logged, so the job still
 * succeeds.
 */
#include "install/stages.h"

#include "services/files.h"
#include "services/report.h"

void DeleteDiscImage(Job& job) {
    if (job.gameAlreadyExtracted || !job.choices.deleteDiscImage) return;
    const std::wstring& image = job.choices.source;
    if (image.empty() || !IsExistingFile(image)) return;
    if (!Exists(ExtractedGameMarker(job.checkoutFolder))) return;
    if (!DeleteOneFile(image)) {
        Log(L"Couldn't delete the disc image " + image);
        return;
    }
    Log(L"Deleted the disc image " + image);
    job.completionMessage +=
        L"\n\nThe disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";
}
