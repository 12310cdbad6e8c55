/*
 * Drives DownloadTool() against a scripted release server and checks the tools folder, the log and
 * the requests that the server saw. An archive arrives as "Name.zip", is checked against its
 * published digest, unpacked into "Name.unpacking" and then put in place as "Name" with a mark
 * file. FindUnpackedTool() accepts only a marked folder that still has its executable. Each test
 * makes a WorldJob for the folder and log and then a ReleaseWorldScope, whose scenario picks the
 * faults; the scope has to stand before a tool's resolve() or DownloadTool() is called.
 */
#include "install/tool_download.h"
#include "install/tool_folder.h"
#include "services/download.h"
#include "services/resume.h"
#include "services/text.h"
#include "tests/support/failure.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ToolDownload, UnpacksEveryToolCompletelyAndMarksIt) {
    WorldJob job;
    ReleaseWorldScope world;
    fs::path tools = job.folder() / L"tools";
    fs::create_directories(tools);
    // Where each executable ends up below the tools folder. The folders under the tool's name come
    // from the archive itself, so the depth differs from tool to tool.
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"Git", L"Git\\cmd\\git.exe"},
        {L"CMake", L"CMake\\cmake-3.31.2-windows-x86_64\\bin\\cmake.exe"},
        {L"Ninja", L"Ninja\\ninja.exe"},
        {L"Clang", L"Clang\\llvm-mingw-20241217-ucrt-x86_64\\bin\\clang++.exe"},
        {L"Python", L"Python\\tools\\python.exe"},
    };
    for (const auto& [name, path] : expected) {
        const ToolEntry& tool = Tool(name);
        fs::path found = DownloadTool(tools, tool);
        EXPECT_EQ(found, tools / path);
        EXPECT_TRUE(UnpackedBySetup(tools / name));
        // A later run looks the tool up this way, so the lookup has to agree with the path that
        // the download returned.
        EXPECT_EQ(FindUnpackedTool(tools, tool), found);
        EXPECT_TRUE(
            Contains(job.LogLines(), ToUtf8(tool.name) + ": downloading " + ToUtf8(tool.resolve().url)));
    }
    // Listed by character code, not in the order of the downloads: "CMake" comes before "Clang"
    // because 'M' (77) is below 'l' (108).
    EXPECT_EQ(Entries(tools), (std::vector<std::wstring>{L"CMake", L"Clang", L"Git", L"Ninja", L"Python"}))
        << "no archive or half-made folder is left";
    const std::vector<std::string> log = job.LogLines();
    EXPECT_TRUE(Contains(log, "== Unpacking CMake"));
    // In this world each download has a digest, so the note about an unverified one must not
    // appear.
    for (const std::string& line : log)
        EXPECT_EQ(line.find("couldn't be verified"), std::string::npos) << line;
}

TEST(ToolDownload, EachFaultEndsWithItsMessageAndLeavesNothingUsable) {
    // An HTML page gets the same message with and without a published digest, so it is reported as
    // no archive and not as a checksum mismatch. A checksum that can't be fetched
    // (python-catalog500) ends the download, while one that isn't published only leads to a note,
    // as the next test shows.
    const struct {
        std::string scenario;
        const wchar_t* tool;
        const wchar_t* message;
        // What a failed unpack leaves: the verified archive, for the next run to unpack again.
        std::vector<std::wstring> left = {};
    } cases[] = {
        {"cmake-404", L"CMake", L"Couldn't download CMake."},
        {"cmake-500", L"CMake", L"Couldn't download CMake."},
        {"cmake-break", L"CMake", L"Couldn't download CMake."},
        // Without a Content-Length a body cut off every time looks whole every time (whether the
        // reset reaches the download as a failed read or as a clean end): a break, never "damaged".
        {"clang-nolengthbreak", L"Clang", L"Couldn't download Clang."},
        {"cmake-wrongdigest", L"CMake",
         L"The download of CMake is damaged or was changed on the way (its checksum doesn't match). Try "
         L"again."},
        {"ninja-html", L"Ninja",
         L"The download of Ninja isn't an archive (a network sign-in page?). Check the connection and try "
         L"again."},
        {"python-wrongdigest", L"Python",
         L"The download of Python is damaged or was changed on the way (its checksum doesn't match). Try "
         L"again."},
        {"ninja-html,ninja-nodigest", L"Ninja",
         L"The download of Ninja isn't an archive (a network sign-in page?). Check the connection and try "
         L"again."},
        {"cmake-corrupt", L"CMake", L"Couldn't unpack CMake.", {L"CMake.zip"}},
        {"python-catalog500", L"Python",
         L"Couldn't get the checksum of Python from nuget.org. Try again later."},
        {"git-deep", L"Git", L"Git didn't contain git.exe.", {L"Git.zip"}},
        {"git-noasset", L"Git", L"No download of git-for-windows/git matched what Setup expects."},
    };
    for (const auto& c : cases) {
        // A new job for each case, so its tools folder starts empty and what is found afterwards
        // comes from that case alone.
        WorldJob job;
        ReleaseWorldScope world(c.scenario);
        fs::path tools = job.folder() / L"tools";
        fs::create_directories(tools);
        // If the download succeeded, FailureOf() would give "(no failure)", which matches none of
        // the messages.
        EXPECT_EQ(FailureOf([&] { DownloadTool(tools, Tool(c.tool)); }), c.message) << c.scenario;
        EXPECT_EQ(Entries(tools), c.left) << c.scenario;
        // Also holds where an archive was kept: it is material for another unpack, not a tool in
        // place.
        EXPECT_TRUE(FindUnpackedTool(tools, Tool(c.tool)).empty());
    }
}

// Two scenarios joined by a comma act together, so one job meets both tools without a digest.
TEST(ToolDownload, AnUnverifiableDownloadIsLoggedOnceAndUsed) {
    WorldJob job;
    ReleaseWorldScope world("ninja-nodigest,python-nodigest");
    fs::path tools = job.folder() / L"tools";
    fs::create_directories(tools);
    EXPECT_EQ(DownloadTool(tools, Tool(L"Ninja")), tools / L"Ninja" / L"ninja.exe");
    EXPECT_EQ(DownloadTool(tools, Tool(L"Python")), tools / L"Python" / L"tools" / L"python.exe");
    const std::vector<std::string> log = job.LogLines();
    // Two tools and one note for each make 2. A note repeated for either tool would make it 3.
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.find("couldn't be verified") != line.npos; }),
        2);
    EXPECT_TRUE(
        Contains(log, "Ninja: no checksum is published for this download, so it couldn't be verified."));
}

TEST(ToolDownload, OnlyFoldersThisSetupMadeAreReplaced) {
    WorldJob job;
    ReleaseWorldScope world;
    fs::path tools = job.folder() / L"tools";
    // The user's own files: never emptied, and the message names the folder.
    WriteBytes(tools / L"Ninja" / L"notes.txt", "mine");
    EXPECT_EQ(FailureOf([&] { DownloadTool(tools, Tool(L"Ninja")); }),
              (tools / L"Ninja").wstring() +
                  L" holds files that Setup didn't put there, so it won't replace them. Move that folder "
                  L"elsewhere, or choose another install folder.");
    EXPECT_EQ(ReadBytes(tools / L"Ninja" / L"notes.txt"), "mine");
    EXPECT_TRUE(FindUnpackedTool(tools, Tool(L"Ninja")).empty()) << "an unmarked ninja.exe isn't used either";
    // Having the right executable isn't enough: without the mark file the folder still counts as
    // the user's.
    WriteBytes(tools / L"Ninja" / L"ninja.exe", "MZ");
    EXPECT_TRUE(FindUnpackedTool(tools, Tool(L"Ninja")).empty());

    // An empty folder, or one of ours that lost its executable, is replaced.
    fs::create_directories(tools / L"CMake");
    // This folder has no mark either, but there is nothing in it to lose.
    EXPECT_FALSE(DownloadTool(tools, Tool(L"CMake")).empty());
    // Removes only the executable. The mark stays, which is what allows the next download to clear
    // the folder.
    fs::remove(FindUnpackedTool(tools, Tool(L"CMake")));
    EXPECT_TRUE(FindUnpackedTool(tools, Tool(L"CMake")).empty());
    EXPECT_FALSE(DownloadTool(tools, Tool(L"CMake")).empty());

    // Clearing one of ours never goes through a link inside it to what the link leads to. (Wine
    // can't remove a folder link itself, so there the new download then fails instead.)
    TempFolder users(L"users");
    WriteBytes(users / L"projects" / L"save.dat", "mine");
    {
        // The link needs the CMake folder from the step above, and it goes again at the end of
        // this block, before the last CMake download.
        FolderLink link(tools / L"CMake" / L"projects", users / L"projects");
        // With the executable gone, DownloadTool() has to clear the folder and so meets the link.
        fs::remove(FindUnpackedTool(tools, Tool(L"CMake")));
        // The result is dropped on purpose, since the download may succeed or fail here. What
        // counts is that save.dat survives.
        FailureOf([&] { DownloadTool(tools, Tool(L"CMake")); });
    }
    EXPECT_EQ(ReadBytes(users / L"projects" / L"save.dat"), "mine");
    // With the link gone the download has to succeed, whichever way the one before it ended.
    EXPECT_FALSE(DownloadTool(tools, Tool(L"CMake")).empty());

    // An unpack that was cut off left only its staging folder; it is cleared and done again.
    WriteBytes(tools / L"Git.unpacking" / L"unpacking-by-gravelorn-setup.txt", "");
    WriteBytes(tools / L"Git.unpacking" / L"cmd" / L"git.exe", "MZ half");
    // Even with a git.exe in it, a staging folder is not a tool: the lookup goes by the final
    // folder.
    EXPECT_TRUE(FindUnpackedTool(tools, Tool(L"Git")).empty());
    EXPECT_EQ(DownloadTool(tools, Tool(L"Git")), tools / L"Git" / L"cmd" / L"git.exe");
    EXPECT_FALSE(fs::exists(tools / L"Git.unpacking"));
}

TEST(ToolDownload, AStagingFolderWithEitherMarkIsClearedAndDoneAgain) {
    // What a kill leaves at each instant of an unpack: tar filling the folder, the finished mark
    // written before the move, and the instant both are there.
    const struct {
        // Mark files put into the staging folder before the run; either name shows that Setup made
        // it.
        std::vector<const wchar_t*> marks;
        // Whether Setup may clear the folder. Without a mark it has to refuse and leave the
        // contents alone.
        bool ours;
    } cases[] = {
        {{L"unpacking-by-gravelorn-setup.txt"}, true},
        {{L"unpacked-by-gravelorn-setup.txt"}, true},
        {{L"unpacking-by-gravelorn-setup.txt", L"unpacked-by-gravelorn-setup.txt"}, true},
        {{}, false},
    };
    for (const auto& c : cases) {
        WorldJob job;
        ReleaseWorldScope world;
        fs::path tools = job.folder() / L"tools";
        for (const wchar_t* mark : c.marks)
            WriteBytes(tools / L"Ninja.unpacking" / mark, "Made by Gravelorn Ashvane Setup.\r\n");
        // Written in each case, so the staging folder also exists when there are no marks. The odd
        // content tells this file from a freshly unpacked one.
        WriteBytes(tools / L"Ninja.unpacking" / L"ninja.exe", "MZ half");
        // Both outcomes come back as text, so one call serves the cases that succeed and the one
        // that is refused.
        std::wstring failure = FailureOf([&] { DownloadTool(tools, Tool(L"Ninja")); });
        if (c.ours) {
            EXPECT_EQ(failure, L"(no failure)") << c.marks.size();
            EXPECT_EQ(FindUnpackedTool(tools, Tool(L"Ninja")), tools / L"Ninja" / L"ninja.exe");
            // The half-written file must not be moved into place: the archive has to be unpacked
            // anew.
            EXPECT_NE(ReadBytes(tools / L"Ninja" / L"ninja.exe"), "MZ half");
            EXPECT_EQ(Entries(tools), std::vector<std::wstring>{L"Ninja"});
        } else {
            EXPECT_EQ(failure,
                      (tools / L"Ninja.unpacking").wstring() +
                          L" holds files that Setup didn't put there, so it won't replace them. Move "
                          L"that folder elsewhere, or choose another install folder.");
            EXPECT_EQ(ReadBytes(tools / L"Ninja.unpacking" / L"ninja.exe"), "MZ half") << "the user's own";
        }
    }
}

// What a kill during the unpack leaves (the verified archive, a staging folder): the next run
// checks the archive and unpacks it without asking for it again, while it still matches its digest.
TEST(ToolDownload, AKeptArchiveIsUnpackedAgainWithoutADownloadWhileItStillMatches) {
    const struct {
        std::string scenario;
        // Whether a byte of the kept archive is changed before the run.
        bool spoilt;
        // Whether DownloadTool() has to ask the server for the archive again.
        bool downloaded;
    } cases[] = {
        {"id-kept", false, false},
        {"id-kept-spoilt", true, true},
        // Without a published digest nothing tells that the kept bytes are whole.
        {"ninja-nodigest,id-kept-unverified", false, true},
    };
    for (const auto& c : cases) {
        WorldJob job;
        ReleaseWorldScope world(c.scenario);
        fs::path tools = job.folder() / L"tools";
        fs::path archive = tools / L"Ninja.zip";
        fs::create_directories(tools);
        // Fetches the archive directly, so a whole "Ninja.zip" lies there with no tool unpacked,
        // as after a kill. Nothing below would mean anything without it.
        ASSERT_TRUE(DownloadWhole(Tool(L"Ninja").resolve().url, nullptr, &archive, nullptr));
        WriteBytes(tools / L"Ninja.unpacking" / L"unpacking-by-gravelorn-setup.txt", "");
        if (c.spoilt) {
            std::string bytes = ReadBytes(archive);
            // Changes one byte and keeps the length: in an archive of 1000 bytes it is byte 500.
            // Only the digest can tell that the file is wrong.
            bytes[bytes.size() / 2] ^= 0x55;
            WriteBytes(archive, bytes);
        }
        // The direct download above is in the server's log too, so only the difference counts. If
        // 1 request was there before, a spoilt archive makes it 2, and a kept one leaves it at 1.
        const size_t before = ReleaseWorldLog(c.scenario, "request", "objects").size();
        EXPECT_EQ(DownloadTool(tools, Tool(L"Ninja")), tools / L"Ninja" / L"ninja.exe") << c.scenario;
        EXPECT_EQ(ReleaseWorldLog(c.scenario, "request", "objects").size() - before, c.downloaded ? 1u : 0u)
            << c.scenario;
        // Compares two truths: the line must be there when the archive is reused and must be
        // missing when it is downloaded again.
        EXPECT_EQ(Contains(job.LogLines(), "Ninja: unpacking " + ToUtf8(archive.wstring()) +
                                               ", which an earlier run downloaded and checked"),
                  !c.downloaded)
            << c.scenario;
        EXPECT_EQ(Entries(tools), std::vector<std::wstring>{L"Ninja"})
            << "the archive goes once the tool is in place";
    }
}

// A body without a Content-Length that ends early looks whole; its digest tells, and the rest is
// asked for as after a break.
TEST(ToolDownload, ABodyCutOffWithoutALengthIsContinuedNotCalledDamaged) {
    WorldJob job;
    const std::string scenario = "clang-cutonce,id-cutoff";
    ReleaseWorldScope world(scenario);
    fs::path tools = job.folder() / L"tools";
    fs::create_directories(tools);
    EXPECT_EQ(DownloadTool(tools, Tool(L"Clang")),
              tools / L"Clang" / L"llvm-mingw-20241217-ucrt-x86_64" / L"bin" / L"clang++.exe");
    std::vector<WorldExchange> requests = ReleaseWorldLog(scenario, "request", "objects");
    std::vector<WorldExchange> answers = ReleaseWorldLog(scenario, "answer", "objects");
    // The checks below index both lists, so the test stops here unless there was exactly one break
    // and one continuation.
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(answers.size(), 2u);
    // Nothing in the first answer announced its size, so the early end could not be seen from the
    // length.
    EXPECT_EQ(answers[0].Header("content-length"), "");
    // Partial Content: the server sent only the rest, not the whole file again.
    EXPECT_EQ(answers[1].status, 206);
    ContentRange range;
    ASSERT_TRUE(ParseContentRange(answers[1].Header("content-range"), range));
    // The first answer stops after six tenths of the file. With a total of 1000 bytes the second
    // starts at byte 600, the first one not yet received, and asks for "bytes=600-".
    EXPECT_EQ(range.first, range.total * 6 / 10) << "continued from what the cut-off answer left";
    EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(range.first) + "-");
    EXPECT_TRUE(Contains(job.LogLines(), "(127.0.0.1: the transfer ended before the whole file came - trying "
                                         "again in 0.1 s)"));
    for (const std::string& line : job.LogLines())
        EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
}

TEST(ToolDownload, AContinuedDownloadIsCheckedWholeAndFetchedAgainWhenItIsWrong) {
    WorldJob job;
    ReleaseWorldScope world("id-wrongpart");
    fs::path tools = job.folder() / L"tools";
    fs::create_directories(tools);
    // An earlier run's bytes with the right source record but the wrong content.
    ReleaseAsset asset = Tool(L"CMake").resolve();
    std::string body;
    // Supplies the true bytes and, through the server's log, the validator that the source record
    // needs. This is request 0 of the three counted below.
    ASSERT_TRUE(DownloadWhole(asset.url, &body, nullptr, nullptr));
    fs::path archive = tools / L"CMake.zip";
    std::string wrong = body.substr(0, body.size() / 2);
    // With a body of 1000 bytes the kept half is 500 bytes long and byte 250 is wrong. The length
    // fits, so the fault shows only once the whole file is checked.
    wrong[wrong.size() / 2] ^= 0x55;
    WriteBytes(PartialDownloadPath(archive), wrong);
    // Read before DownloadTool() runs, so the last answer is still the one to the direct download.
    std::vector<WorldExchange> answers = ReleaseWorldLog("id-wrongpart", "answer", "objects");
    ASSERT_FALSE(answers.empty());
    // The address, validator and length all match what the server offers, so the download is
    // continued and not simply started over.
    WriteBytes(PartialSourcePath(archive), "url " + ToUtf8(asset.url) + "\nvalidator " +
                                               answers.back().Header("etag") + "\nlength " +
                                               std::to_string(body.size()) + "\n");
    fs::path found = DownloadTool(tools, Tool(L"CMake"));
    EXPECT_EQ(found, tools / L"CMake" / L"cmake-3.31.2-windows-x86_64" / L"bin" / L"cmake.exe");
    EXPECT_TRUE(Contains(job.LogLines(),
                         "CMake: the continued download doesn't match its checksum; downloading "
                         "it again from the start."));
    std::vector<WorldExchange> requests = ReleaseWorldLog("id-wrongpart", "request", "objects");
    // The direct download, the continuation after the wrong half, and a new start without a Range
    // header.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Header("range"), "bytes=" + std::to_string(wrong.size()) + "-");
    EXPECT_EQ(requests[2].Header("range"), "");
    // Neither the partial file nor its source record stays behind.
    EXPECT_EQ(Entries(tools), std::vector<std::wstring>{L"CMake"});
}

TEST(ToolDownload, TarsOwnWordsGoToTheLog) {
    WorldJob job;
    ReleaseWorldScope world("cmake-corrupt");
    fs::path tools = job.folder() / L"tools";
    fs::create_directories(tools);
    // The archive passes its checksum and fails only in tar, so the log ends with tar's output.
    EXPECT_EQ(FailureOf([&] { DownloadTool(tools, Tool(L"CMake")); }), L"Couldn't unpack CMake.");
    std::vector<std::string> log = job.LogLines();
    ASSERT_GE(log.size(), 2u);
    // rfind with position 0 looks only at the start of the line, so npos means that the line isn't
    // a logged command. The last two lines must therefore both come after the "$ tar" line.
    EXPECT_EQ(log[log.size() - 2].rfind("$ ", 0), std::string::npos) << "tar said something";
    EXPECT_NE(log.back().find("tar"), std::string::npos) << log.back();
    // Names relative to the tools folder, where tar runs.
    EXPECT_TRUE(Contains(log, "$ tar -xf \"CMake.zip\" -C \"CMake.unpacking\"")) << log[log.size() - 3];
}
