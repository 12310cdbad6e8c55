/*
 * Pins the rules for continuing a broken download. Before a request, the source record and the
 * number of bytes kept decide where to resume, with 0 meaning from the start. After the answer,
 * the parsed Content-Range decides whether its bytes may be appended. Both sides have to agree on
 * the same file, or the download would be stitched together from different contents.
 */
#include "services/resume.h"

#include <gtest/gtest.h>

TEST(Resume, OnlyARangeThatContinuesTheFileIsAppended) {
    const struct {
        const char* header;
        // A total of 0 means the length isn't known, so the second case accepts the range on its
        // start and end alone. Byte positions count from 0: with 600 bytes kept of 1000, the range
        // has to be 600-999, and 601 would leave a gap.
        uint64_t have, total;
        bool continues;
    } cases[] = {
        {"bytes 600-999/1000", 600, 1000, true},
        {"bytes 600-999/1000", 600, 0, true},
        {"bytes 0-999/1000", 600, 1000, false},   // the whole file again
        {"bytes 600-899/1000", 600, 1000, false}, // not to the end
        {"bytes 600-999/1200", 600, 1000, false}, // another file
        {"bytes 601-999/1000", 600, 1000, false},
        {"bytes 600-999/*", 600, 1000, false},
        {"bytes */1000", 600, 1000, false},
        {"items 600-999/1000", 600, 1000, false},
        {"bytes 600-1000/1000", 600, 1000, false},
        {"bytes 600-999/1000x", 600, 1000, false},
        {"", 600, 1000, false},
    };
    for (const auto& c : cases) {
        ContentRange range;
        bool parsed = ParseContentRange(c.header, range);
        EXPECT_EQ(parsed && ContinuesFile(range, c.have, c.total), c.continues) << c.header;
    }
    // If-Range needs a strong validator, so a weak W/ tag gives way to the date. With neither
    // there is nothing to send.
    EXPECT_EQ(ResumeValidator("\"abc\"", "Tue, 17 Dec 2024 12:00:00 GMT"), "\"abc\"");
    EXPECT_EQ(ResumeValidator("W/\"abc\"", "Tue, 17 Dec 2024 12:00:00 GMT"), "Tue, 17 Dec 2024 12:00:00 GMT");
    EXPECT_EQ(ResumeValidator("", ""), "");
    EXPECT_EQ(PartialDownloadPath(L"C:\\t\\Git.zip"), std::filesystem::path(L"C:\\t\\Git.zip.partial"));
    // The record's name mustn't end in .zip, or it could pass for an archive.
    EXPECT_NE(PartialSourcePath(L"C:\\t\\Git.zip").extension(), L".zip");
}

// The record a run leaves beside its partial bytes decides whether the next run continues them.
TEST(Resume, KeptBytesGoOnOnlyFromTheSameDownloadAndBeforeItsEnd) {
    const std::wstring url = L"https://example.com/dl/Git \u00e9.zip?x=1";
    const PartialSource source{url, "\"etag-1\"", 1000};
    EXPECT_EQ(ParseSourceRecord(FormatSourceRecord(source)), source);
    EXPECT_EQ(ParseSourceRecord(FormatSourceRecord({url, "Tue, 17 Dec 2024 12:00:00 GMT", 0})).validator,
              "Tue, 17 Dec 2024 12:00:00 GMT");
    // An unknown line is skipped without spoiling the lines after it.
    EXPECT_EQ(ParseSourceRecord("junk\nlength 12\n"), (PartialSource{L"", "", 12}));

    const struct {
        PartialSource source;
        uint64_t have, from;
    } cases[] = {
        {source, 600, 600},
        {{url, "\"etag-1\"", 0}, 600, 600}, // the length wasn't known: the server's 206 tells
        {{L"https://example.com/dl/other.zip", "\"etag-1\"", 1000}, 600, 0},
        {{url, "", 1000}, 600, 0}, // nothing to ask If-Range with
        {source, 0, 0},
        {source, 1000, 0}, // already whole: a wrong one, then
        {source, 1200, 0},
        {ParseSourceRecord(FormatSourceRecord(source).substr(0, 20)), 600, 0}, // cut off while written
    };
    // A cut record no longer holds the whole address, so it can't match the url and the download
    // starts over.
    for (const auto& c : cases)
        EXPECT_EQ(ResumePoint(c.source, url, c.have), c.from)
            << c.source.validator << " " << c.source.length << " " << c.have;
}
