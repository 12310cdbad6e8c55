// The disc check on small fixtures: the mark where each kind of dump has it (the large ones as files
// with holes, as a dump of mostly zeros would be), near misses, folders, and a file another program
// holds.
#include "install/disc_check.h"
#include "install/stages.h"
#include "services/text.h"
#include "services/unique.h"
#include "tests/support/failure.h"
#include "tests/support/held_file.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Twenty bytes, matched by case: the table below turns down other capitals, and the first 10 bytes
// alone.
constexpr std::string_view Mark = "MICROSOFT*XBOX*MEDIA";

// A file of `size` bytes, zeros but for `bytes` at `offset`; only what is written takes room.
void WriteSparse(const fs::path& file, std::uint64_t size, std::uint64_t offset, std::string_view bytes) {
    // Share mode 0 keeps others from opening the file while this handle lives, so it has to be
    // closed before DiscProblem reads the image.
    UniqueFile out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(out);
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(offset);
    DWORD written = 0;
    ASSERT_TRUE(SetFilePointerEx(out.get(), at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(WriteFile(out.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
    // The end is set apart from the write, because SetEndOfFile cuts or extends at the file
    // pointer. A mark at 0x10000 ends at 0x10014: a size of 0x10800 adds 2028 bytes after it, a
    // size of 0x10014 none.
    at.QuadPart = LONGLONG(size);
    ASSERT_TRUE(SetFilePointerEx(out.get(), at, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(out.get()));
}

std::wstring NotAnImage(const fs::path& file) {
    return file.wstring() +
           L" isn't a Gravelorn disc image (an Xbox 360 disc dump, .iso). Choose another file.";
}

} // namespace

TEST(DiscCheck, AnImageIsOneWithTheMarkWhereADumpsGamePartitionHasIt) {
    TempFolder temp(L"disc-images");
    const struct {
        const char* name;
        // Size decides as well: 0x10000 + 20 holds the whole mark and passes with nothing after
        // it, whereas 0x10000 + 10 ends in the middle of it and fails.
        std::uint64_t size;
        // Accepted rows have the mark 0x10000 past a partition's start: 0x2080000 + 0x10000 =
        // 0x2090000 passes, while a mark at 0x2080000 itself fails. One byte late, at 0x10001,
        // fails too: the offset has to be exact.
        std::uint64_t offset;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"the game partition alone", 0x10000 + 2048, 0x10000, std::string(Mark), true},
        {"a full XGD3 dump", 0x2090000 + 2048, 0x2090000, std::string(Mark), true},
        {"a full XGD2 dump", 0xFDA0000 + 2048, 0xFDA0000, std::string(Mark), true},
        {"a full XGD1 dump", 0x18310000 + 2048, 0x18310000, std::string(Mark), true},
        {"the mark ending the file", 0x10000 + Mark.size(), 0x10000, std::string(Mark), true},
        {"the mark a byte late", 0x10000 + 2048, 0x10001, std::string(Mark), false},
        {"the mark at the partition's start", 0x2080000 + 2048, 0x2080000, std::string(Mark), false},
        {"the mark between the starts", 0x4000000 + 2048, 0x4010000, std::string(Mark), false},
        {"a mark cut off by the file's end", 0x10000 + 10, 0x10000, std::string(Mark.substr(0, 10)), false},
        {"another spelling", 0x10000 + 2048, 0x10000, "Microsoft*Xbox*Media", false},
        {"a CD or DVD image", 0x10000 + 2048, 0x8001, "CD001", false},
        {"an empty file", 0, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path image = temp / (FromUtf8(c.name) + L".iso");
        WriteSparse(image, c.size, c.offset, c.bytes);
        // Empty text means accepted. The rejected rows share one message, so an empty file reads
        // the same as a CD image.
        EXPECT_EQ(DiscProblem(image).text, c.accepted ? L"" : NotAnImage(image));
    }
}

TEST(DiscCheck, AFolderIsOneWithDefaultXexAndEverythingElseIsSaidAsItIs) {
    TempFolder temp(L"disc-sources");
    WriteBytes(temp / L"disc" / L"default.xex", "XEX2");
    fs::create_directories(temp / L"no-xex" / L"resources");
    // A folder with the right name: an entry called default.xex isn't enough, it has to be a file.
    fs::create_directories(temp / L"folder-named-xex" / L"default.xex");
    WriteMarkedImage(temp / L"held.iso");
    // Has to outlive the loop below: the held.iso row expects the can't-read message, which is
    // kept apart from the wrong-image one.
    HeldFile held(temp / L"held.iso");
    const fs::path missing = temp / L"Gravelorn.iso";
    const struct {
        fs::path source;
        std::wstring problem;
    } cases[] = {
        {temp / L"disc", L""},
        {temp / L"no-xex", (temp / L"no-xex").wstring() +
                               L" isn't an extracted Gravelorn disc: it has no "
                               L"default.xex. Choose the folder that holds default.xex."},
        {temp / L"folder-named-xex", (temp / L"folder-named-xex").wstring() +
                                         L" isn't an extracted Gravelorn disc: it has no "
                                         L"default.xex. Choose the folder that holds default.xex."},
        {missing, missing.wstring() +
                      L" doesn't exist. Choose your Gravelorn disc image (.iso) or extracted disc folder."},
        {L"", L"Choose your Gravelorn disc image (.iso) or extracted disc folder first."},
        {temp / L"held.iso", L"Setup can't read " + (temp / L"held.iso").wstring() +
                                 L". Close any program that has it open, and try again."},
    };
    for (const auto& c : cases) {
        UserMessage problem = DiscProblem(c.source);
        EXPECT_EQ(problem.text, c.problem) << ToUtf8(c.source.wstring());
        // A box shortens the path it names, and only that.
        if (!c.problem.empty() && !c.source.empty()) {
            // Reached by the four rows whose problem names a path. The accepted folder and the
            // empty source have none to name, so their paths go unchecked.
            EXPECT_EQ(problem.paths, std::vector<std::wstring>{c.source.wstring()});
        }
    }
}

// The build takes the game from the checkout once it is extracted: the source is neither used nor
// checked then, whatever it is.
TEST(DiscCheck, AGameExtractedAlreadyNeedsNoSource) {
    Job job;
    job.choices.source = L"Q:\\not\\there.iso";
    job.gameAlreadyExtracted = true;
    EXPECT_EQ(FailureOf([&] { CheckDisc(job); }), L"(no failure)");
    // Only the flag changes between the two calls, so this failure shows that the first one passed
    // because of the flag, not the path. The text is the one DiscProblem gives for a missing
    // source.
    job.gameAlreadyExtracted = false;
    EXPECT_EQ(FailureOf([&] { CheckDisc(job); }), L"Q:\\not\\there.iso doesn't exist. Choose your Gravelorn "
                                                  L"disc image (.iso) or extracted disc folder.");
}
