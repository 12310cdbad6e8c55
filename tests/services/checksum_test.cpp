/*
 * Checks file hashing against the known SHA-256 and SHA-512 digests of the three bytes abc, both
 * as a raw digest and as a match.
 */
#include "services/checksum.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(Checksums, FilesAreHashedWithBCrypt) {
    TempFolder folder;
    WriteBytes(folder / L"abc", "abc");
    auto sha256 = DecodeHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(FileDigest(folder / L"abc", L"SHA256"), sha256);
    EXPECT_TRUE(FileMatches(folder / L"abc", Checksum{L"SHA256", *sha256}));
    auto sha512 = DecodeBase64(
        "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    EXPECT_TRUE(FileMatches(folder / L"abc", Checksum{L"SHA512", *sha512}));
    WriteBytes(folder / L"abd", "abd");
    EXPECT_FALSE(FileMatches(folder / L"abd", Checksum{L"SHA256", *sha256}));
    // A missing file counts as a mismatch and gives no digest; neither call throws.
    EXPECT_FALSE(FileMatches(folder / L"missing", Checksum{L"SHA256", *sha256}));
    EXPECT_EQ(FileDigest(folder / L"missing", L"SHA256"), std::nullopt);
}
