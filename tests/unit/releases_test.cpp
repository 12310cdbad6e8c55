#include "services/releases.h"

#include <gtest/gtest.h>

static std::string Asset(const std::string& name, const std::string& digest = "null") {
    return R"({"url": "https://api.example/assets/1", "id": 1, "name": ")" + name +
           R"(", "uploader": {"login": "bot", "digest": "sha256:)" + std::string(64, 'f') +
           R"("}, "size": 10, "digest": )" + digest +
           R"(, "browser_download_url": "https://example.com/dl/v1/)" + name + R"("})";
}

static std::string Release(const std::vector<std::string>& assets) {
    std::string json = R"({"tag_name": "v1", "assets": [)";
    for (size_t i = 0; i < assets.size(); ++i)
        json += (i ? ", " : "") + assets[i];
    return json + R"(], "body": "notes"})";
}

static std::string Hex(char c) {
    return "\"sha256:" + std::string(64, c) + "\"";
}

TEST(ReleaseAssets, TheFirstWholeNameThatFitsWins) {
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
            ASSERT_TRUE(asset) << c.chosen;
            EXPECT_EQ(asset->url,
                      L"https://example.com/dl/v1/" + std::wstring(c.chosen.begin(), c.chosen.end()));
        }
    }
}

TEST(ReleaseAssets, TheDigestIsTheChosenAssetsOwn) {
    // The chosen asset has no digest while its neighbours (and its uploader object) do.
    std::string json = Release(
        {Asset("ninja-winarm64.zip", Hex('a')), Asset("ninja-win.zip"), Asset("ninja-linux.zip", Hex('b'))});
    auto asset = MatchReleaseAsset(json, R"(ninja-win\.zip)");
    ASSERT_TRUE(asset);
    EXPECT_FALSE(asset->checksum);

    json = Release({Asset("ninja-winarm64.zip", Hex('a')), Asset("ninja-win.zip", Hex('C'))});
    asset = MatchReleaseAsset(json, R"(ninja-win\.zip)");
    ASSERT_TRUE(asset && asset->checksum);
    EXPECT_EQ(asset->checksum->algorithm, L"SHA256");
    EXPECT_EQ(asset->checksum->digest, std::string(32, char(0xCC)));
}

TEST(ReleaseAssets, DigestsInAnotherFormAreNotTrusted) {
    for (const std::string& digest : {std::string("\"sha512:abcd\""), std::string("\"sha256:xyz\""),
                                      "\"sha256:" + std::string(63, 'a') + "\"", std::string("17")}) {
        auto asset = MatchReleaseAsset(Release({Asset("ninja-win.zip", digest)}), R"(ninja-win\.zip)");
        ASSERT_TRUE(asset);
        EXPECT_FALSE(asset->checksum) << digest;
    }
}

TEST(ReleaseAssets, JsonMembersAreReadAtTheObjectsOwnLevel) {
    const std::string object = R"({"a": {"digest": "inner"}, "list": ["digest", "x"], "k\"ey": "v",)"
                               R"( "digest" : "sha\/1\\", "n": null})";
    EXPECT_EQ(StringMember(object, "digest"), "sha/1\\");
    EXPECT_EQ(StringMember(object, "n"), std::nullopt);
    EXPECT_EQ(StringMember(object, "missing"), std::nullopt);
    EXPECT_EQ(StringMember(R"({"u": "a\nb"})", "u"), std::nullopt); // escapes a URL never needs
    const std::string text = R"({"x": [{"id": 1, "s": "}{"}, {"id": 2}]})";
    EXPECT_EQ(EnclosingObject(text, text.find("\"s\"")), R"({"id": 1, "s": "}{"})");
    EXPECT_EQ(EnclosingObject(text, text.find("{\"id\": 2") + 1), R"({"id": 2})");
    EXPECT_EQ(EnclosingObject(text, 1), text);
    EXPECT_EQ(EnclosingObject("no object", 3), "");
}

TEST(PythonVersions, TheHighest312PatchWinsAndPreReleasesNeverMatch) {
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
    const std::string hash(86, 'A');
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": ")" + hash + R"(==", "packageHashAlgorithm": "SHA512"})"),
              (Checksum{L"SHA512", std::string(64, '\0')}));
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": ")" + hash + R"(==", "packageHashAlgorithm": "SHA256"})"),
              std::nullopt);
    EXPECT_EQ(CatalogChecksum(R"({"packageHash": "AAAA", "packageHashAlgorithm": "SHA512"})"), std::nullopt);
    EXPECT_EQ(CatalogChecksum(R"({"packageHashAlgorithm": "SHA512"})"), std::nullopt);
}
