/*
 * Tests the reading of release and package records and the messages shown when a lookup fails, all
 * on text built here, without the network. Asset and Release put together records with decoys in
 * them, and MatchReleaseAsset must pick the right download with its own size and checksum. The
 * Python tests follow a version from the index to its package and catalog hash. The rest covers
 * rate limits, failure wording, and a comparison of the hand-written name matcher with std::regex.
 */
#include "services/download.h"
#include "services/releases.h"

#include <gtest/gtest.h>

#include <ctime>
#include <cwchar>
#include <random>
#include <regex>

// The digest and size are raw JSON, so a caller passes the quotes itself and the default "null" is
// a JSON null. The uploader object carries its own digest and a size of 99, which a reader that
// searched the text for the first match would take by mistake.
static std::string Asset(const std::string& name, const std::string& digest = "null",
                         const std::string& size = "10") {
    return R"({"url": "https://api.example/assets/1", "id": 1, "name": ")" + name +
           R"(", "uploader": {"login": "bot", "digest": "sha256:)" + std::string(64, 'f') +
           R"(", "size": 99}, "size": )" + size + R"(, "digest": )" + digest +
           R"(, "browser_download_url": "https://example.com/dl/v1/)" + name + R"("})";
}

// The assets keep the order they are given in, which counts where the first fitting name wins.
static std::string Release(const std::vector<std::string>& assets) {
    std::string json = R"({"tag_name": "v1", "assets": [)";
    for (size_t i = 0; i < assets.size(); ++i)
        json += (i ? ", " : "") + assets[i];
    return json + R"(], "body": "notes"})";
}

// A digest as it stands in the JSON, quotes included: 64 hex digits, the length of a SHA-256
// value.
static std::string Hex(char c) {
    return "\"sha256:" + std::string(64, c) + "\"";
}

TEST(ReleaseAssets, TheFirstWholeNameThatFitsWins) {
    // The pattern has to cover the whole name, without regard to case: the busybox build fails
    // because letters aren't in [0-9.], and a name with .sig after it or an x before it fails too.
    const struct {
        std::vector<std::string> names;
        std::string pattern;
        std::string chosen; // empty: none fits
    } cases[] = {
        {{"MinGit-2.47.1-busybox-64-bit.zip", "MinGit-2.47.1-64-bit.zip", "MinGit-2.47.1-32-bit.zip"},
         R"(MinGit-[0-9.]+-64-bit\.zip)",
         "MinGit-2.47.1-64-bit.zip"},
        {{"mingit-2.47.1-64-BIT.ZIP"}, R"(MinGit-[0-9.]+-64-bit\.zip)", "mingit-2.47.1-64-BIT.ZIP"},
        {{"ninja-winarm64.zip", "ninja-win.zip"}, R"(ninja-win\.zip)", "ninja-win.zip"},
        {{"ninja-winarm64.zip"}, R"(ninja-win\.zip)", ""},
        {{"xninja-win.zip", "ninja-win.zip.sig"}, R"(ninja-win\.zip)", ""},
        {{"cmake-3.31.2-windows-x86_64.msi", "cmake-3.31.2-windows-x86_64.zip"},
         R"(cmake-[0-9.]+-windows-x86_64\.zip)",
         "cmake-3.31.2-windows-x86_64.zip"},
        {{"llvm-mingw-20241217-msvcrt-x86_64.zip", "llvm-mingw-20241217-ucrt-aarch64.zip",
          "llvm-mingw-20241217-ucrt-x86_64.zip"},
         R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)",
         "llvm-mingw-20241217-ucrt-x86_64.zip"},
        {{}, R"(ninja-win\.zip)", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> assets;
        for (const auto& name : c.names)
            assets.push_back(Asset(name));
        auto asset = MatchReleaseAsset(Release(assets), c.pattern);
        if (c.chosen.empty()) {
            EXPECT_FALSE(asset) << c.pattern;
        } else {
            // The test must stop here when nothing was found, since the next line reads through
            // the optional.
            ASSERT_TRUE(asset) << c.chosen;
            // Copying char by char widens the name correctly because these names are plain ASCII.
            EXPECT_EQ(asset->url,
                      L"https://example.com/dl/v1/" + std::wstring(c.chosen.begin(), c.chosen.end()));
        }
    }
}

TEST(ReleaseAssets, TheDigestIsTheChosenAssetsOwn) {
    // The chosen asset has no digest while its neighbours (and its uploader object) do.
    std::string json = Release(
        {Asset("ninja-winarm64.zip", Hex('a')), Asset("ninja-win.zip"), Asset("ninja-linux.zip", Hex('b'))});
    // The missing digest must stay missing: borrowing a neighbour's would make a good download
    // fail its check.
    auto asset = MatchReleaseAsset(json, R"(ninja-win\.zip)");
    ASSERT_TRUE(asset);
    EXPECT_FALSE(asset->checksum);

    // Upper case hex digits are accepted; each pair CC becomes one byte 0xCC, so 64 digits give 32
    // bytes.
    json = Release({Asset("ninja-winarm64.zip", Hex('a')), Asset("ninja-win.zip", Hex('C'))});
    asset = MatchReleaseAsset(json, R"(ninja-win\.zip)");
    ASSERT_TRUE(asset && asset->checksum);
    EXPECT_EQ(asset->checksum->algorithm, L"SHA256");
    EXPECT_EQ(asset->checksum->digest, std::string(32, char(0xCC)));
}

// The size orders the downloads; anything but a whole number is no size.
TEST(ReleaseAssets, TheSizeIsTheChosenAssetsOwn) {
    // The values are raw JSON, so "\"12\"" is a string and not a number. Signs, fractions, strings
    // and null all end as 0.
    const std::pair<std::string, uint64_t> cases[] = {
        {"183500000", 183500000}, {"0", 0}, {"-5", 0}, {"1.5", 0}, {"\"12\"", 0}, {"null", 0}};
    for (const auto& [size, expected] : cases) {
        // The neighbour's size of 7 comes first in the record and must not leak into the result.
        auto asset =
            MatchReleaseAsset(Release({Asset("a.zip", "null", "7"), Asset("ninja-win.zip", "null", size)}),
                              R"(ninja-win\.zip)");
        ASSERT_TRUE(asset);
        EXPECT_EQ(asset->size, expected) << size;
    }
    // It starts at 1 so that both calls have to write it: the first stores the number, and the
    // second must put 0 over it because a quoted size is no size.
    uint64_t packageSize = 1;
    CatalogChecksum(R"({"packageSize": 17300000, "packageHash": null})", nullptr, &packageSize);
    EXPECT_EQ(packageSize, 17300000u);
    CatalogChecksum(R"({"packageSize": "17300000"})", nullptr, &packageSize);
    EXPECT_EQ(packageSize, 0u);
}

TEST(ReleaseAssets, DigestsInAnotherFormAreNotTrusted) {
    // Each one breaks the form in its own way: another algorithm, digits that aren't hex, 63
    // digits instead of 64, and a bare number. The asset is still found in each case and only its
    // checksum is left out.
    for (const std::string& digest : {std::string("\"sha512:abcd\""), std::string("\"sha256:xyz\""),
                                      "\"sha256:" + std::string(63, 'a') + "\"", std::string("17")}) {
        auto asset = MatchReleaseAsset(Release({Asset("ninja-win.zip", digest)}), R"(ninja-win\.zip)");
        ASSERT_TRUE(asset);
        EXPECT_FALSE(asset->checksum) << digest;
    }
}

TEST(ReleaseAssets, TheRecordIsReadAsJsonNotAsText) {
    // Escapes are read, nested objects and strings that merely look like members are not members.
    const std::string json = R"({"body": "\"browser_download_url\": \"https://evil/ninja-win.zip\"",)"
                             R"( "tag_name": "v\u00e9", "author": {"tag_name": "x"}, "assets": [)"
                             R"({"name": "a", "uploader": {"digest": "sha256:)" +
                             std::string(64, 'a') +
                             R"("}, "browser_download_url": "https:\/\/ok\/ninja-win.zip"}]})";
    auto record = ParseRelease(json);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->tag, "v\xc3\xa9");
    ASSERT_EQ(record->assets.size(), 1u);
    EXPECT_EQ(record->assets[0].url, "https://ok/ninja-win.zip");
    EXPECT_FALSE(record->assets[0].digest);
    auto asset = MatchReleaseAsset(json, R"(ninja-win\.zip)");
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->url, L"https://ok/ninja-win.zip");
    // The record has to be whole: one cut off after a fitting asset, or followed by more text,
    // gives no asset at all.
    for (const char* broken : {"", "{", R"({"assets": [{"browser_download_url": "https://x/ninja-win.zip"})",
                               R"({"assets": []} trailing)", "\xff\xfe{}"})
        EXPECT_FALSE(MatchReleaseAsset(broken, R"(ninja-win\.zip)")) << broken;
}

TEST(PythonVersions, TheHighest312PatchWinsAndPreReleasesNeverMatch) {
    // Patches compare as numbers, so 3.12.10 beats 3.12.9, which comparing text would turn round.
    // The part before the patch must be exactly 3.12, which rules out 13.12.4 and 3.120.1.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"versions": ["3.11.9", "3.12.0", "3.12.10", "3.12.9", "3.13.0"]})", "3.12.10"},
        {R"({"versions": ["3.12.0-a1", "3.12.0b1", "3.12.0-rc1", "3.13.0"]})", ""},
        {R"({"versions": ["3.12.2", "3.12.02", "3.12.1"]})", "3.12.2"},
        {R"({"versions": ["3.12.0"]})", "3.12.0"},
        {R"({"versions": ["3.12.", "3.12.x", "13.12.4", "3.120.1"]})", ""},
        {R"({"versions": []})", ""},
    };
    for (const auto& [index, version] : cases)
        EXPECT_EQ(HighestPython312(index), version) << index;
    EXPECT_EQ(PythonPackageUrl(L"https://api.nuget.org", "3.12.10"),
              L"https://api.nuget.org/v3-flatcontainer/python/3.12.10/python.3.12.10.nupkg");
    EXPECT_EQ(PythonRegistrationUrl(L"https://api.nuget.org", "3.12.10"),
              L"https://api.nuget.org/v3/registration5-semver1/python/3.12.10.json");
}

TEST(PythonVersions, TheCatalogHashIsSha512InBase64) {
    // 86 base64 characters of six bits carry 516 bits: the 64 bytes of a SHA-512 value and four
    // spare bits. With the == padding that makes 88 characters, and A stands for zero bits, hence
    // the 64 zero bytes expected below.
    const std::string hash(86, 'A');
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": ")" + hash + R"(==", "packageHashAlgorithm": "SHA512"})"),
              (Checksum{L"SHA512", std::string(64, '\0')}));
    // The algorithm named in the record must be SHA512; the same hash under another name is no
    // checksum.
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": ")" + hash + R"(==", "packageHashAlgorithm": "SHA256"})"),
              std::nullopt);
    // AAAA decodes to three bytes, far from the 64 needed.
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": "AAAA", "packageHashAlgorithm": "SHA512"})"), std::nullopt);
    EXPECT_EQ(CatalogChecksum(R"({"packageHashAlgorithm": "SHA512"})"), std::nullopt);
    // Starting at false makes the first call prove that it writes true; the HTML page then has to
    // set it back to false. The flag tells a catalog without a hash from an answer that isn't the
    // catalog, as both return no checksum.
    bool readable = false;
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": null})", &readable), std::nullopt);
    EXPECT_TRUE(readable) << "an answer without a hash publishes none";
    EXPECT_EQ(CatalogChecksum("<html>", &readable), std::nullopt);
    EXPECT_FALSE(readable) << "a page that isn't the catalog says nothing about a hash";
    EXPECT_EQ(CatalogEntryUrl(R"({"@id": "x", "catalogEntry": "https://n/c.json", "listed": true})"),
              "https://n/c.json");
    // Only a string is taken as the address; the object form gives an empty result.
    EXPECT_EQ(CatalogEntryUrl(R"({"catalogEntry": {"@id": "https://n/c.json"}})"), "");
    EXPECT_EQ(CatalogEntryUrl("not json"), "");
}

TEST(RateLimit, TheLimitsEndInLocalTime) {
    // Read once and passed on, so that the expected and the actual times can't fall on either side
    // of a minute.
    const uint64_t now = uint64_t(std::time(nullptr));
    auto local = [](uint64_t unix) {
        time_t t = time_t(unix);
        // localtime returns a pointer to storage that later calls reuse, so the parts are copied
        // at once.
        std::tm parts = *std::localtime(&t);
        wchar_t text[16];
        swprintf(text, 16, L"%02d:%02d", parts.tm_hour, parts.tm_min);
        return std::wstring(text);
    };
    // The first value is a point in time in Unix seconds, the second a wait in seconds from now.
    // When neither can be read, the end is taken to be an hour away: 3600 seconds.
    EXPECT_EQ(RateLimitEnd(std::to_string(now + 1800), "", now), local(now + 1800));
    EXPECT_EQ(RateLimitEnd("", "120", now), local(now + 120));
    EXPECT_EQ(RateLimitEnd("soon", "later", now), local(now + 3600));
    // This one answer is changed step by step below, so each check relies on the fields set before
    // it and their order matters.
    DownloadResult answer;
    answer.status = 403;
    answer.rateLimitRemaining = "0";
    answer.rateLimitReset = std::to_string(now + 600);
    EXPECT_TRUE(IsRateLimited(answer));
    EXPECT_EQ(RateLimitMessage(answer),
              L"GitHub's hourly request limit is used up until " + local(now + 600) +
                  L". Try again then, or set GITHUB_TOKEN to a GitHub access token and "
                  L"start Setup again.");
    // With a token already sent, the advice to set one disappears and the message speaks of the
    // token's limit.
    answer.tokenSent = true;
    EXPECT_EQ(RateLimitMessage(answer), L"GitHub's hourly request limit for your token is used up until " +
                                            local(now + 600) + L". Try again then.");
    // With requests left and no Retry-After set yet, a 403 isn't put down to the limit.
    answer.rateLimitRemaining = "12";
    EXPECT_FALSE(IsRateLimited(answer)) << "a 403 for another reason";
    answer.status = 429;
    answer.retryAfter = "60";
    EXPECT_TRUE(IsRateLimited(answer));
    // Retry-After is still set from the step before, yet a 500 never counts as the rate limit.
    answer.status = 500;
    EXPECT_FALSE(IsRateLimited(answer));
}

// Uses std::regex as the reference: AssetNameFits must give the same answer for the listed names
// and for thousands of random variations on them. The checks after the loops hold the cases where
// the two differ on purpose, so those can't go into the comparison.
TEST(AssetNames, TheHandMatcherGivesTheRegularExpressionsAnswers) {
    const char* patterns[] = {R"(MinGit-[0-9.]+-64-bit\.zip)", R"(cmake-[0-9.]+-windows-x86_64\.zip)",
                              R"(ninja-win\.zip)", R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)"};
    const char* names[] = {"MinGit-2.47.1-64-bit.zip",
                           "mingit-2.47.1-64-BIT.ZIP",
                           "MinGit-2.47.1-busybox-64-bit.zip",
                           "MinGit--64-bit.zip",
                           "MinGit-2.47.1-64-bit.zip.sig",
                           "ninja-win.zip",
                           "ninja-winarm64.zip",
                           "xninja-win.zip",
                           "ninja-winXzip",
                           "cmake-3.31.2-windows-x86_64.zip",
                           "cmake-3.31.2-windows-x86_64.msi",
                           "llvm-mingw-20241217-ucrt-x86_64.zip",
                           "llvm-mingw-20241217-msvcrt-x86_64.zip",
                           "llvm-mingw-2024.1-ucrt-x86_64.zip",
                           ""};
    // A fixed seed gives the same sequence of names on each run, so a failure can be repeated.
    std::mt19937 random(13);
    const std::string alphabet = "MinGit-0123456789.64bzpcmakewdosx_8nlvurZIP";
    for (const char* pattern : patterns) {
        // regex_match wants the whole name and icase ignores case, the same two rules the hand
        // matcher keeps.
        const std::regex expression(pattern, std::regex::ECMAScript | std::regex::icase);
        for (const char* name : names)
            EXPECT_EQ(AssetNameFits(name, pattern), std::regex_match(name, expression))
                << pattern << " " << name;
        // Names near the pattern: a real name with characters changed, dropped or doubled.
        for (int i = 0; i < 3000; ++i) {
            // Index 5 is ninja-win.zip, drawn in a quarter of the rounds on top of its ordinary
            // share. The other draws stop at index 12, so the last two names are never varied; an
            // insertion in the list shifts these numbers.
            std::string name = names[random() % 4 == 0 ? 5 : random() % 13];
            // Counting down to 0 inclusive makes one to three edits. The check for an empty name
            // protects the remainder by name.size() from a division by zero.
            for (int edits = int(random() % 3); edits >= 0 && !name.empty(); --edits) {
                size_t at = random() % name.size();
                switch (random() % 3) {
                case 0: name[at] = alphabet[random() % alphabet.size()]; break;
                case 1: name.erase(at, 1); break;
                // Repeats the character in place, so 2.47 can become 2.447, which still fits, or
                // zip become ziip, which doesn't.
                default: name.insert(at, 1, name[at]);
                }
            }
            // Stops at the first difference, where up to 12000 random names could otherwise each
            // report one.
            ASSERT_EQ(AssetNameFits(name, pattern), std::regex_match(name, expression))
                << pattern << " " << name;
        }
    }
    // std::regex would accept this, as a bare point matches any character. The hand matcher
    // refuses a pattern that leaves the point unescaped.
    EXPECT_FALSE(AssetNameFits("ninja-win.zip", "ninja-win.zip"))
        << "an unescaped point isn't taken literally";
    EXPECT_FALSE(AssetNameFits("a", "[a")) << "a pattern that can't be read fits nothing";
    // The digits do fit the pattern; the length alone is what rules the name out.
    EXPECT_FALSE(AssetNameFits(std::string(100000, '1'), "[0-9]+")) << "no file name is that long";
}

// "Not reached" (no answer, or one that broke off) is told apart from each way of "reached, but".
TEST(LookupFailureMessage, NotReachedApartFromEachAnswer) {
    const std::wstring unreachable =
        L"Couldn't reach GitHub to find Kitware/CMake. Check the internet connection.";
    // A status of 200 appears beside 0 because this message is for lookups that failed: a good
    // status then means the answer broke off on the way.
    const struct {
        DWORD status;
        std::wstring message;
    } cases[] = {
        {0, unreachable},
        {200, unreachable},
        {404, L"The repository Kitware/CMake or its latest release wasn't found on GitHub."},
        {301, L"GitHub kept redirecting the request for Kitware/CMake's latest release (HTTP 301). Try again "
              L"later."},
        {503, L"GitHub answered HTTP 503 when asked for Kitware/CMake's latest release. Try again later."},
        {403, L"GitHub answered HTTP 403 when asked for Kitware/CMake's latest release. Try again later."},
    };
    for (const auto& c : cases) {
        // A new result for each row leaves the other fields at their defaults, so the 403 carries
        // no rate limit values and gets the plain HTTP wording.
        DownloadResult result;
        result.status = c.status;
        EXPECT_EQ(LookupFailureMessage(result, GitHubReleaseWords(L"Kitware/CMake", false)), c.message)
            << c.status;
    }
    DownloadResult notFound;
    notFound.status = 404;
    // Passing true adds the sentence that names the setting, for a repository that was chosen
    // through it.
    EXPECT_EQ(LookupFailureMessage(notFound, GitHubReleaseWords(L"someone/llvm-mingw", true)),
              L"The repository someone/llvm-mingw or its latest release wasn't found on GitHub. "
              L"GRAVELORN_SETUP_LLVM_MINGW names it: check that setting.");
}
