// SPDX-License-Identifier: MIT
// Installing packages from real archives into real directories: the ZIP safety rules, the
// digest marking, patches made by corvane-mkpatch, publishing into a shared directory (also by
// two processes at once) and the missing-package report.
#include "ConfigFixture.h"

#include "config/EnginePackage.h"
#include "config/PackageChecks.h"
#include "config/PackageInstaller.h"
#include "settings/AgentPaths.h"
#include "support/LogCapture.h"
#include "support/Process.h"
#include "support/TreeFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using Json = nlohmann::ordered_json;

// Environment variable that carries the child processes' temporary directory; the child test runs
// only when it is set and skips otherwise.
constexpr char kChildEnv[] = "CORVANE_EXTRACT_CHILD_DIR";

// Package directory as UTF-8, so it can be joined with the fixture's std::string path helpers.
std::string Dir(const EnginePackage& package)
{
    return package.directory.utf8_string();
}

// Builds a package "pkg" from fixed description values, so the tests can predict exact digest
// texts such as "SHA1:archive-sha1" and "SHA1:patch-sha1" instead of computing hashes.
class PackageInstaller : public ConfigFixture {
protected:
    // A package "pkg" whose archive (and patch, when given) sits in the shared cache kind.
    std::unique_ptr<EnginePackage> Package(const std::vector<ZipItem>& items, const std::string& patch = std::string())
    {
        // The archive is read back so PackageFor can record its real byte size; PackageFor then
        // writes the same bytes to the same path again.
        WriteZip(CacheDir() + "/pkg.zip", items);
        return PackageFor(ReadFile(CacheDir() + "/pkg.zip"), patch);
    }

    // Takes raw bytes, so callers can describe archives that are not ZIP files at all; an empty
    // patch string means the package has no patch keys.
    std::unique_ptr<EnginePackage> PackageFor(const std::string& archive, const std::string& patch)
    {
        WriteFile(CacheDir() + "/pkg.zip", archive);
        // "size" is the archive's byte count; with "12345" as archive and "123" as patch the sizes
        // add up to 8 in the last test.
        Json object = {{"name", "Package"}, {"file", "pkg.zip"}, {"sha1", "archive-sha1"}, {"size", archive.size()}};
        if (!patch.empty()) {
            WriteFile(CacheDir() + "/pkg.patch", patch);
            object.update({{"patch_file", "pkg.patch"}, {"patch_sha1", "patch-sha1"}, {"patch_size", patch.size()}});
        }
        return std::make_unique<EnginePackage>("pkg", object);
    }

    // Turns the bool-and-error result into one string: empty on success, the error text otherwise,
    // with no progress callback and a start count of 0.
    static std::string Extract(EnginePackage& package)
    {
        wxString error;
        return ExtractPackage(package, nullptr, nullptr, 0, error) ? std::string() : error.utf8_string();
    }

    // The cache path that every extraction error message is expected to name.
    std::string Zip() const { return CacheDir() + "/pkg.zip"; }
};

TEST_F(PackageInstaller, ArchivesAreExtractedOnlyInsideTheTarget)
{
    // An absolute name below this test's own directory, outside the packages.
    const std::string absolute = program / "absolute";
    const struct {
        const char* name;
        std::vector<ZipItem> items;
        std::string error;  // empty: success
    } cases[] = {
        {"plain files and directories",
         {{"top.txt", "top"}, {"bin/", "", ZipItem::kDirectory}, {"bin/run", "#!", ZipItem::kFile, true}, {"empty", ""}}, ""},
        {"sub/../x stays inside", {{"sub/../x", "x"}}, ""},
        {"climbing entry", {{"../x", "x"}}, "malicious ZIP entry ../x."},
        {"climbing through a sub-directory", {{"sub/../../x", "x"}}, "malicious ZIP entry sub/../../x."},
        {"sibling directory sharing the name's start", {{"../pkg-x/f", "f"}}, "malicious ZIP entry ../pkg-x/f."},
        {"absolute entry", {{absolute, "x"}}, "malicious ZIP entry"},
        {"climbing with Windows separators", {{"..\\x", "x"}}, "malicious ZIP entry ../x."},
        {"climbing with Windows separators through a sub-directory", {{"sub\\..\\..\\x", "x"}},
         "malicious ZIP entry sub/../../x."},
        {"absolute with Windows separators", {{"\\x", "x"}}, "malicious ZIP entry"},
        {"directory after its file", {{"a/f", "f"}, {"a/", "", ZipItem::kDirectory}}, "Unable to create directory"},
    };
    // All cases reuse the same "pkg" package and directory, so after each case the checks below
    // also cover anything a failed extraction might have left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = Package(c.items);
        const std::string error = Extract(*package);
        if (c.error.empty()) {
            EXPECT_EQ(error, "");
            // The digest file holds "SHA1:" followed by the description's sha1 value, not a hash
            // computed from the archive bytes.
            EXPECT_EQ(ReadFile(Dir(*package) + "/digest.txt"), "SHA1:archive-sha1");
            EXPECT_TRUE(PackageDirectoryUpToDate(*package, package->directory));
        } else {
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with the extraction prefix naming the archive.
            EXPECT_EQ(error.rfind("An error occurred while extracting " + Zip() + ": ", 0), 0u) << error;
            // Only a fragment is required, so the absolute-name and directory cases need not spell
            // out the rest of the message.
            EXPECT_NE(error.find(c.error), std::string::npos) << "[" << error << "]";
        }
        // Checked after every case: "../pkg-x/f" would land in a sibling whose name starts with
        // "pkg", which a plain prefix comparison of paths would let through.
        EXPECT_FALSE(Exists(PackagesDir() + "/x"));
        EXPECT_FALSE(Exists(PackagesDir() + "/pkg-x"));
        EXPECT_FALSE(Exists(absolute));
    }
    EXPECT_EQ(SnapshotTree(PackagesDir() + "/pkg").count("x"), 0u);
}

TEST_F(PackageInstaller, ExtractedTreeHoldsTheArchiveContent)
{
    // Backslash separators become nested directories (win/made), and "sub/../x" still creates sub
    // while its file lands at the top as x.
    auto package = Package({{"top.txt", "top"}, {"bin/", "", ZipItem::kDirectory}, {"bin/run", "#!", ZipItem::kFile, true},
                            {"empty", ""}, {"sub/../x", "x"}, {"link", "/etc", ZipItem::kSymlink},
                            {"win\\made\\inner.txt", "w"}});
    ASSERT_EQ(Extract(*package), "");
    EXPECT_EQ(SnapshotTree(Dir(*package)),
              (TreeSnapshot{{"top.txt", "top"}, {"bin", "dir"}, {"bin/run", "[x]#!"}, {"empty", ""},
                            {"x", "x"}, {"sub", "dir"}, {"link", "[x]/etc"}, {"win", "dir"}, {"win/made", "dir"},
                            {"win/made/inner.txt", "w"},
                            {"digest.txt", "SHA1:archive-sha1"}}));
}

TEST_F(PackageInstaller, DamagedArchivesAreRefused)
{
    // Two 5000-byte entries, so cutting the archive in half leaves the cut inside entry data
    // rather than in the header.
    WriteZip(Zip(), {{"a.txt", std::string(5000, 'a')}, {"b.txt", std::string(5000, 'b')}});
    const std::string whole = ReadFile(Zip());
    std::string flipped = whole;
    // Flips one bit of one byte of an otherwise valid archive.
    flipped[60] = static_cast<char>(flipped[60] ^ 0x20);
    const struct {
        const char* name;
        std::string bytes;
        // Any one of these reasons is accepted, because the extractor may notice a damaged archive
        // at different stages.
        std::vector<std::string> reasons;
    } cases[] = {
        {"not a ZIP", "plain text, no archive", {"not a ZIP archive"}},
        {"empty file", "", {"not a ZIP archive"}},
        {"truncated", whole.substr(0, whole.size() / 2),
         {"invalid ZIP file", "IO error while reading ZIP entry", "invalid ZIP entry"}},
        {"damaged data", flipped, {"IO error while reading ZIP entry"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto package = PackageFor(c.bytes, "");
        const std::string error = Extract(*package);
        bool named = false;
        for (const std::string& reason : c.reasons)
            named = named || error == "An error occurred while extracting " + Zip() + ": " + reason + ".";
        EXPECT_TRUE(named) << error;
        // No failed extraction may leave a directory that counts as up to date.
        EXPECT_FALSE(PackageDirectoryUpToDate(*package, package->directory));
    }
}

TEST_F(PackageInstaller, ProgressReachesEveryEntryAndMayAbort)
{
    auto package = Package({{"a", std::string(100, 'a')}, {"b", "b"}});
    // Records every byte count the callback receives and returns the answer to the extractor: true
    // continues, false aborts.
    struct Calls {
        std::vector<uint64_t> bytes;
        bool answer = true;
    } calls;
    const ExtractProgress record = [](uint64_t bytes, void* data) {
        auto* seen = static_cast<Calls*>(data);
        seen->bytes.push_back(bytes);
        return seen->answer;
    };
    wxString error;
    // Starts the count at 1000, so the reported values are this offset plus the bytes extracted so
    // far.
    ASSERT_TRUE(ExtractPackage(*package, record, &calls, 1000, error)) << error;
    // One call per entry: the first reports the bare start of 1000, the second a value above it
    // but below 1000 plus the whole archive's size.
    ASSERT_EQ(calls.bytes.size(), 2u);
    EXPECT_EQ(calls.bytes[0], 1000u);
    EXPECT_GT(calls.bytes[1], 1000u);
    EXPECT_LT(calls.bytes[1], 1000u + ReadFile(Zip()).size());

    // An aborted extraction leaves the installed directory as it was, and nothing beside it.
    const TreeSnapshot installed = SnapshotTree(Dir(*package));
    // Answering false aborts at the very first callback, with a start count of 0 this time.
    calls = {{}, false};
    EXPECT_FALSE(ExtractPackage(*package, record, &calls, 0, error));
    EXPECT_EQ(error, "An error occurred while extracting " + Zip() + ": aborted.");
    EXPECT_EQ(calls.bytes.size(), 1u);
    EXPECT_EQ(SnapshotTree(Dir(*package)), installed);
    // The parent holds the pkg directory itself plus its installed.size() entries, so the extra 1
    // means no partly extracted copy was left beside it.
    EXPECT_EQ(SnapshotTree(std::filesystem::path(Dir(*package)).parent_path().string()).size(), installed.size() + 1);
}

TEST_F(PackageInstaller, PatchIsAppliedAndMarksTheDirectory)
{
    TempDir trees;
    WriteTree(trees / "old", {{"engine.bin", std::string(20000, 'e')}, {"old.txt", "old"}});
    WriteTree(trees / "new", {{"engine.bin", std::string(10000, 'e') + "patched" + std::string(10000, 'e')},
                              {"new.txt", "new"}});
    // Builds a patch that turns the old tree into the new one; the archive below holds exactly the
    // old tree.
    ASSERT_EQ(RunProgram({BuiltProgram("corvane-mkpatch"), trees / "old", trees / "new", trees / "p"}).exitCode, 0);
    auto package = Package({{"engine.bin", std::string(20000, 'e')}, {"old.txt", "old"}}, ReadFile(trees / "p"));

    // The directory of the unpatched archive is not up to date for a package with a patch.
    auto withoutPatch = PackageFor(ReadFile(Zip()), "");
    ASSERT_EQ(Extract(*withoutPatch), "");
    EXPECT_TRUE(PackageDirectoryUpToDate(*withoutPatch, withoutPatch->directory));
    EXPECT_FALSE(PackageDirectoryUpToDate(*package, package->directory));

    // Unpacks the archive, applies the patch, and then records the patch's sha1 as the directory's
    // digest.
    ASSERT_EQ(Extract(*package), "");
    TreeSnapshot expected = SnapshotTree(trees / "new");
    expected["digest.txt"] = "SHA1:patch-sha1";
    EXPECT_EQ(SnapshotTree(Dir(*package)), expected);
    EXPECT_TRUE(PackageDirectoryUpToDate(*package, package->directory));
}

TEST_F(PackageInstaller, FailedPatchInstallsNothing)
{
    auto package = Package({{"a.txt", "a"}}, "not a tree patch");
    const std::string error = Extract(*package);
    EXPECT_NE(error, "");
    // The message is the patcher's own text, without the extraction prefix.
    EXPECT_EQ(error.find("An error occurred"), std::string::npos) << "the patcher's own text: " << error;
    EXPECT_FALSE(Exists(Dir(*package)));
    // The packages directory stays empty: nothing of the unpacked archive or the half-applied
    // patch is kept.
    EXPECT_TRUE(SnapshotTree(std::filesystem::path(Dir(*package)).parent_path().string()).empty());
    EXPECT_FALSE(PackageDirectoryUpToDate(*package, package->directory));

    wxString ignored;
    auto plain = PackageFor(ReadFile(Zip()), "");
    // For a package without a patch the call returns false with no error text, so an empty error
    // separates "no patch" from a failed patch.
    EXPECT_FALSE(ApplyPackagePatch(*plain, plain->directory, ignored));
    EXPECT_TRUE(ignored.empty());
}

// Points the agent at a shared directory, so package directories resolve under shared/packages and
// archives under shared/cache.
class SharedInstall : public PackageInstaller {
protected:
    void SetUp() override
    {
        PackageInstaller::SetUp();
        AgentPaths::Get().SetSharedDir(wxString::FromUTF8(shared.Path()));
    }

    // Everything in the shared packages directory except the package itself.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(shared / "packages")) {
            if (entry.path().filename() != "pkg")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string SharedCache() const { return shared / "cache"; }

    TempDir shared;
};

TEST_F(SharedInstall, ReplacesAnOutdatedDirectoryAndKeepsAnUpToDateOne)
{
    auto package = Package({{"new.txt", "new"}});
    EXPECT_EQ(package->directory, shared / "packages/pkg");
    EXPECT_EQ(package->file.localPath, SharedCache() + "/pkg.zip");
    // Package() wrote the archive into the user cache, but the package's localPath points into the
    // shared cache, so it is moved there.
    std::filesystem::rename(CacheDir() + "/pkg.zip", SharedCache() + "/pkg.zip");
    // An outdated directory: a different digest plus a file the new archive lacks.
    WriteTree(shared / "packages/pkg", {{"stale.txt", "stale"}, {"digest.txt", "SHA1:older"}});

    ASSERT_EQ(Extract(*package), "");
    // stale.txt is gone, so the outdated directory was replaced as a whole, not merged with the
    // new files.
    EXPECT_EQ(SnapshotTree(shared / "packages/pkg"),
              (TreeSnapshot{{"new.txt", "new"}, {"digest.txt", "SHA1:archive-sha1"}}));
    EXPECT_TRUE(Leftovers().empty());

    // Up to date (as another agent left it): the extraction's own copy is thrown away.
    WriteFile(shared / "packages/pkg/marker", "kept");
    ASSERT_EQ(Extract(*package), "");
    EXPECT_EQ(ReadFile(shared / "packages/pkg/marker"), "kept");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(SharedInstall, PackageThatCannotBeRenamedLandsInTheUserDirectory)
{
    auto package = Package({{"new.txt", "new"}});
    std::filesystem::rename(CacheDir() + "/pkg.zip", SharedCache() + "/pkg.zip");
    WriteTree(shared / "packages/pkg", {{"digest.txt", "SHA1:older"}});
    const std::string locked = shared / "packages/pkg";
    // An immutable directory cannot be renamed; the test skips where chattr fails.
    if (RunProgram({"chattr", "+i", locked}).exitCode != 0)
        GTEST_SKIP() << "no immutable directories on this file system";
    LogCapture log;
    const std::string error = Extract(*package);
    // Cleared right after extraction, before the checks, so the temporary directory can be removed
    // again.
    RunProgram({"chattr", "-i", locked});

    EXPECT_EQ(error, "");
    // After the failed rename the package points at the user packages directory, which now holds
    // the new content.
    EXPECT_EQ(package->directory, PackagesDir() + "/pkg");
    EXPECT_EQ(ReadFile(PackagesDir() + "/pkg/new.txt"), "new");
    EXPECT_EQ(ReadFile(locked + "/digest.txt"), "SHA1:older");
    EXPECT_TRUE(log.Contains("Can't rename " + locked + "."));
    // The logged message has a space before the colon, unlike the returned extraction errors.
    EXPECT_TRUE(log.Contains("An error occurred while extracting " + SharedCache() + "/pkg.zip : rename final path error."));
    EXPECT_TRUE(Leftovers().empty());
}

// Run by the next test in two processes at once; does nothing in a normal run.
TEST(PackageInstallerChild, ExtractIntoSharedDirectory)
{
    const char* dir = std::getenv(kChildEnv);
    if (!dir)
        GTEST_SKIP() << "helper for the two-process test";
    // The child builds its paths only from the directory handed over in the environment, with the
    // program directory and shared directory below it.
    WriteFile(std::string(dir) + "/program/portable-flag", "");
    AgentPaths::Get().ResetForTests(wxString::FromUTF8(std::string(dir) + "/program"));
    AgentPaths::Get().SetSharedDir(wxString::FromUTF8(std::string(dir) + "/shared"));
    const std::string archive = ReadFile(std::string(dir) + "/shared/cache/pkg.zip");
    // The same description the fixture makes, without a patch, so both processes expect the digest
    // "SHA1:archive-sha1".
    EnginePackage package("pkg", Json{{"name", "Package"}, {"file", "pkg.zip"}, {"sha1", "archive-sha1"},
                                  {"size", archive.size()}});
    wxString error;
    ASSERT_TRUE(ExtractPackage(package, nullptr, nullptr, 0, error)) << error;
    ASSERT_EQ(package.directory, wxString::FromUTF8(std::string(dir) + "/shared/packages/pkg"));
    // Resets the agent paths again without a program directory.
    AgentPaths::Get().ResetForTests();
}

TEST(PackageInstallerTwoProcesses, BothSucceedWithOneGoodResult)
{
    TempDir dir;
    std::vector<ZipItem> items;
    // 300 entries of 2000 or more bytes each make extraction take long enough for the two
    // processes to overlap.
    for (int i = 0; i < 300; ++i)
        items.push_back({"files/" + std::to_string(i) + ".txt", std::string(2000 + i, static_cast<char>('a' + i % 26))});
    std::filesystem::create_directories(dir / "shared/cache");
    WriteZip(dir / "shared/cache/pkg.zip", items);

    // Runs this same test binary again, filtered down to the child test.
    const std::vector<std::string> argv{"/proc/self/exe", "--gtest_filter=PackageInstallerChild.*"};
    ProcessResult first;
    ProcessResult second;
    // Both children start at once with the same directory, so they extract into the same shared
    // package directory concurrently.
    std::thread one([&] { first = RunProgram(argv, {{kChildEnv, dir.Path()}}); });
    std::thread two([&] { second = RunProgram(argv, {{kChildEnv, dir.Path()}}); });
    one.join();
    two.join();
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(second.exitCode, 0) << second.output;

    const TreeSnapshot result = SnapshotTree(dir / "shared/packages");
    // pkg, its digest.txt, the files directory and 300 files make 303 entries; any leftover
    // temporary directory would raise the count.
    EXPECT_EQ(result.size(), 1u + 1u + 1u + items.size());  // pkg, digest.txt, files, the files
    EXPECT_EQ(result.at("pkg/digest.txt"), "SHA1:archive-sha1");
    for (const ZipItem& item : items)
        EXPECT_EQ(ReadFile(dir / ("shared/packages/pkg/" + item.name)), item.content) << item.name;
}

TEST_F(PackageInstaller, MissingPackagesFollowTheEngineOrTheBrowser)
{
    // The browser lists browser-pkg, the engine lists engine-pkg and cached-pkg, and lonely-pkg is
    // a prefetch package that nobody lists.
    const auto configuration = BuildConfiguration(R"({
        "browser": {"command": ["browser"], "packages": ["browser-pkg"]},
        "packages": {
            "browser-pkg": {"name": "B", "file": "b.zip", "sha1": "b", "size": 1},
            "engine-pkg": {"name": "E", "file": "e.zip", "sha1": "e", "size": 1},
            "cached-pkg": {"name": "C", "file": "c.zip", "sha1": "c", "size": 1},
            "lonely-pkg": {"name": "L", "file": "l.zip", "sha1": "l", "size": 1, "prefetch": true}
        },
        "configs": {"eng": {"name": "Engine", "command": ["engine"], "packages": ["engine-pkg", "cached-pkg"]}}
    })");
    ASSERT_TRUE(configuration->configured);
    // An archive plus a digest matching its sha1 means cached-pkg is already downloaded and only
    // needs extraction, logged as [extract] instead of [fetch+extract].
    WriteFile(CacheDir() + "/c.zip", "c");
    WriteFile(CacheDir() + "/c.zip.digest", "SHA1:c");
    const EngineConfig* engine = configuration->FindConfig("eng", false);
    ASSERT_NE(engine, nullptr);

    LogCapture log;
    bool onlyExtract = false;
    // Without an engine only the browser's packages count, so 1 is missing.
    EXPECT_TRUE(FindMissingPackages(*configuration, nullptr, onlyExtract));
    EXPECT_FALSE(onlyExtract);
    EXPECT_TRUE(log.Contains("No engine: missing package browser-pkg [fetch+extract]"));
    EXPECT_TRUE(log.Contains("No engine: missing 1 packages (onlyextract=0)"));
    EXPECT_FALSE(log.Contains("lonely-pkg")) << "a prefetch package that no one lists is never missing";

    // With the engine, the browser's package is counted too: browser-pkg, engine-pkg and
    // cached-pkg make 3.
    EXPECT_TRUE(FindMissingPackages(*configuration, engine, onlyExtract));
    EXPECT_TRUE(log.Contains("eng: missing package cached-pkg [extract]"));
    EXPECT_TRUE(log.Contains("eng: missing 3 packages (onlyextract=0)")) << log.Text();

    // A digest file matching browser-pkg's sha1 makes it installed, so nothing is missing without
    // an engine and the call returns false.
    WriteTree(PackagesDir(), {{"browser-pkg/digest.txt", "SHA1:b"}});
    EXPECT_FALSE(FindMissingPackages(*configuration, nullptr, onlyExtract));
    EXPECT_TRUE(log.Contains("No engine: no missing package"));
}

TEST_F(PackageInstaller, NeededAndSizesFollowThePackageDescription)
{
    // A 5-byte archive and a 3-byte patch: 5 + 3 gives the total of 8.
    auto package = PackageFor("12345", "123");
    package->prefetch = false;
    // With prefetch off and neither engine nor browser given, the package is not needed.
    EXPECT_FALSE(PackageIsNeeded(*package, nullptr, nullptr));
    EXPECT_EQ(PackageTotalSize(*package), 8u);
    EXPECT_TRUE(PackageNeedsDownload(*package));
    EXPECT_EQ(PackageBytesToDownload(*package), 8u);
    // A cached digest matching the sha1 marks the archive as downloaded, so after the cached
    // answers are forgotten only the patch's 3 bytes remain to fetch.
    WriteFile(CacheDir() + "/pkg.zip.digest", "SHA1:archive-sha1");
    ForgetPackageAnswers(*package);
    EXPECT_EQ(PackageBytesToDownload(*package), 3u);
    EXPECT_TRUE(PackageNeedsExtraction(*package));
    WriteTree(Dir(*package), {{"digest.txt", "SHA1:patch-sha1"}});
    // Answers are cached per package, so the new digest file only counts after
    // ForgetPackageAnswers.
    EXPECT_TRUE(PackageNeedsExtraction(*package)) << "kept until forgotten";
    ForgetPackageAnswers(*package);
    EXPECT_FALSE(PackageNeedsExtraction(*package));
}

}  // namespace
