// SPDX-License-Identifier: MIT
// The package cache on real directories: the presence check with the user-cache fall-back,
// preparing the user directories, cache.json read, rebuilt and written, and the TTL cleanup.
#include "ConfigFixture.h"

#include "config/CacheStateFile.h"
#include "config/PackageCache.h"
#include "config/PackageFile.h"
#include "settings/AgentPaths.h"
#include "support/LogCapture.h"
#include "support/TreeFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Json = nlohmann::ordered_json;

// cache.json lives in the data directory of the portable layout.
class PackageCache : public ConfigFixture {
protected:
    std::string CacheJson() const { return DataDir() + "/cache.json"; }
};

// A cached file counts as present only when its size equals the descriptor's and its
// "<name>.digest" file holds exactly "SHA1:" plus the digest, with no line end after it.
TEST_F(PackageCache, CachedFileIsPresentOnlyWithItsSizeAndDigest)
{
    const struct {
        const char* name;
        std::string content;
        std::string digestFile;  // "-" for none
        bool missing;
    } cases[] = {
        {"intact", "12345", "SHA1:abc", false},
        {"other size", "1234", "SHA1:abc", true},
        {"digest of another kind", "12345", "MD5:abc", true},
        {"digest with a line end", "12345", "SHA1:abc\n", true},
        {"no digest file", "12345", "-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the cache first keeps a digest file from an earlier case out of the "no digest
        // file" case.
        std::filesystem::remove_all(CacheDir());
        PackageFile file("f.zip", 5, "abc");
        WriteFile(CacheDir() + "/f.zip", c.content);
        if (c.digestFile != "-")
            WriteFile(CacheDir() + "/f.zip.digest", c.digestFile);
        EXPECT_EQ(CachedFileIsMissingAt(file, file.localPath), c.missing);
    }
    // A name with ".." makes the descriptor invalid, and such a descriptor reports not missing
    // whatever the path.
    EXPECT_FALSE(CachedFileIsMissingAt(PackageFile("../f.zip", 5, "abc"), "/nonexistent"))
        << "an invalid descriptor is never missing";
}

// With a cache directory set, the descriptor's localPath starts there. Finding the file only in
// the user cache moves localPath to the user cache.
TEST_F(PackageCache, SharedCacheFallsBackToTheUserCache)
{
    TempDir shared;
    AgentPaths::Get().SetCacheDir(wxString::FromUTF8(shared.Path()));
    PackageFile file("f.zip", 3, "abc");
    EXPECT_EQ(file.localPath, shared / "f.zip");
    WriteFile(CacheDir() + "/f.zip", "123");
    WriteFile(CacheDir() + "/f.zip.digest", "SHA1:abc");

    EXPECT_FALSE(FileIsMissing(file, false));
    EXPECT_EQ(file.localPath, CacheDir() + "/f.zip");
    std::filesystem::remove(CacheDir() + "/f.zip");
    // The answer is kept per descriptor. After the file is deleted, the check without the recheck
    // flag still says present; only true as the second argument looks again.
    EXPECT_FALSE(FileIsMissing(file, false)) << "the cached answer";
    EXPECT_TRUE(FileIsMissing(file, true));
}

TEST_F(PackageCache, PreparingCreatesTheUserDirectoryOrSaysWhyNot)
{
    // A file already inside exec shows that preparing does not empty an existing user directory.
    WriteTree(ExecDir(), {{"session/settings.ini", "kept"}});
    std::filesystem::remove_all(PackagesDir());
    LogCapture log;
    wxString error;
    EXPECT_TRUE(PrepareUserDirectories(error)) << error;
    EXPECT_EQ(ReadFile(ExecDir() + "/session/settings.ini"), "kept") << "the exec directory is the user's own here";

    std::filesystem::remove_all(program / "data");
    EXPECT_TRUE(PrepareUserDirectories(error)) << error;
    // A missing data directory is created, and its creation is logged.
    EXPECT_TRUE(log.Contains("Creating user directory " + program / "data"));
    EXPECT_TRUE(std::filesystem::is_directory(program / "data"));

    std::filesystem::remove_all(program / "data");
    // A plain file where the directory should be makes preparing fail, with a message naming the
    // path.
    WriteFile(program / "data", "a file in the way");
    EXPECT_FALSE(PrepareUserDirectories(error));
    // rfind at position 0 only checks that the message starts with this prefix; the reason after
    // the colon is left open.
    EXPECT_EQ(error.utf8_string().rfind("An error occurred while creating user directory " + program / "data" + ": ", 0),
              0u)
        << error;
}

// Members parsed before the error in cache.json stay, including "gone", whose directory does not
// exist. Package directories and cache files found on disk without an entry get the current stamp.
// Digest files get no entry.
TEST_F(PackageCache, DamagedCacheJsonIsRebuiltKeepingWhatWasRead)
{
    WriteTree(PackagesDir(), {{"known/", ""}, {"new-pkg/", ""}});
    WriteTree(CacheDir(), {{"known.zip", "k"}, {"new.zip", "n"}, {"new.zip.digest", "SHA1:x"}});
    WriteFile(CacheJson(), R"({"packages": {"known": 100, "gone": 200}, "cache": {"known.zip": 300} ,,,)");
    LogCapture log;
    AgentConfiguration configuration;
    // Taken before reading, so that the new stamps can be bounded from below.
    const int64_t before = CurrentCacheTimeStamp();
    ReadCacheJson(configuration);

    EXPECT_TRUE(log.Contains("There have been errors parsing cache.json"));
    EXPECT_TRUE(log.Contains("Creating new cache.json."));
    const Json& state = configuration.cacheState;
    EXPECT_EQ(state["packages"]["known"], 100);
    EXPECT_EQ(state["packages"]["gone"], 200);
    EXPECT_GE(state["packages"]["new-pkg"].get<int64_t>(), before);
    EXPECT_EQ(state["cache"]["known.zip"], 300);
    EXPECT_GE(state["cache"]["new.zip"].get<int64_t>(), before);
    EXPECT_FALSE(state["cache"].contains("new.zip.digest"));
}

// cache.json is written with three-space indents and members in insertion order. Reading the file
// back gives the same state, with no rebuild.
TEST_F(PackageCache, CacheJsonIsWrittenStyledAndReadBack)
{
    AgentConfiguration written;
    written.cacheState = {{"packages", {{"p", 1700000000}}}, {"cache", {{"p.zip", 1700000001}}}};
    LogCapture log;
    ASSERT_TRUE(WriteCacheJson(written));
    EXPECT_TRUE(log.Contains("Wrote cache.json."));
    EXPECT_EQ(ReadFile(CacheJson()),
              "{\n   \"packages\": {\n      \"p\": 1700000000\n   },\n   \"cache\": {\n      \"p.zip\": 1700000001\n   }\n}");

    AgentConfiguration read;
    ReadCacheJson(read);
    EXPECT_EQ(read.cacheState, written.cacheState);
    EXPECT_FALSE(log.Contains("Creating new cache.json."));
}

// With a TTL of 0 the limit is the current stamp: entries stamped now - 1 go, while those stamped
// now stay. Entries whose file is gone, and a stamp that is not a number, produce no log line.
// "../outside" is not followed, and a digest file is removed before its cache file.
TEST_F(PackageCache, ExpiredEntriesAreRemovedFromTheUserDirectories)
{
    const int64_t now = CurrentCacheTimeStamp();
    WriteTree(CacheDir(), {{"old.zip", "o"}, {"old.zip.digest", "SHA1:o"}, {"fresh.zip", "f"}});
    WriteTree(PackagesDir(), {{"old-pkg/file", "o"}, {"fresh-pkg/file", "f"}});
    WriteTree(program / "data", {{"outside/file", "kept"}});
    AgentConfiguration configuration;
    configuration.cacheState = {
        {"packages", {{"old-pkg", now - 1}, {"fresh-pkg", now}, {"vanished-pkg", 0}, {"../outside", 0}}},
        {"cache", {{"old.zip", now - 1}, {"fresh.zip", now}, {"vanished.zip", 0}, {"odd", "text"}}}};
    LogCapture log;
    CleanUpExpiredCache(configuration, 0);

    EXPECT_EQ(SnapshotTree(CacheDir()), (TreeSnapshot{{"fresh.zip", "f"}}));
    EXPECT_EQ(SnapshotTree(PackagesDir()), (TreeSnapshot{{"fresh-pkg", "dir"}, {"fresh-pkg/file", "f"}}));
    EXPECT_EQ(ReadFile(program / "data/outside/file"), "kept") << "names are plain names only";
    // The limit is logged as the stamp cut to 32 bits.
    const std::vector<std::string> expected = {
        "TTL for cache.json: 0, limit: " + std::to_string(static_cast<uint32_t>(now)),
        "Removing digest file " + CacheDir() + "/old.zip.digest ",
        "Removing old cache file " + CacheDir() + "/old.zip ",
        "Removing old package dir " + PackagesDir() + "/old-pkg ",
    };
    EXPECT_EQ(log.Lines(), expected);
    // Removing files leaves their members in cacheState, so all four package entries remain.
    EXPECT_EQ(configuration.cacheState["packages"].size(), 4u) << "members stay in place";
}

// A time-to-live that is negative or too large for the stamps means "never"; and what the
// configuration of the run uses stays, whatever its stamp.
TEST_F(PackageCache, CleanupKeepsWhatTheRunUsesAndNothingGoesWithAnImpossibleTtl)
{
    const int64_t now = CurrentCacheTimeStamp();
    AgentConfiguration configuration;
    // Package cur-pkg, with file cur.zip, belongs to this run's configuration, so both stay even
    // though they are stamped as old as old-pkg.
    configuration.packages.push_back(std::make_unique<EnginePackage>(
        "cur-pkg", Json{{"name", "C"}, {"file", "cur.zip"}, {"sha1", "c"}, {"size", 1}}));
    configuration.cacheState = {{"packages", {{"cur-pkg", now - 100}, {"old-pkg", now - 100}}},
                                {"cache", {{"cur.zip", now - 100}, {"old.zip", now - 100}}}};
    const struct {
        int32_t ttlDays;
        bool cleaned;
    } cases[] = {{-1, false}, {24856, false}, {2147483647, false}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ttlDays);
        // The files are written again for each case, so every TTL starts from the same tree.
        WriteTree(CacheDir(), {{"cur.zip", "c"}, {"old.zip", "o"}});
        WriteTree(PackagesDir(), {{"cur-pkg/file", "c"}, {"old-pkg/file", "o"}});
        LogCapture log;
        CleanUpExpiredCache(configuration, c.ttlDays);
        EXPECT_EQ(Exists(CacheDir() + "/old.zip"), !c.cleaned);
        EXPECT_EQ(Exists(PackagesDir() + "/old-pkg"), !c.cleaned);
        EXPECT_TRUE(Exists(CacheDir() + "/cur.zip"));
        EXPECT_TRUE(Exists(PackagesDir() + "/cur-pkg/file"));
        // A refused TTL is logged with this message, and the check ties the message to exactly the
        // cases that clean nothing.
        const bool refused = log.Contains("TTL for cache.json: " + std::to_string(c.ttlDays) +
                                          " is out of range: nothing is cleaned up");
        EXPECT_EQ(refused, !c.cleaned) << log.Text();
    }
}

}  // namespace
