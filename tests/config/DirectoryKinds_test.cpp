// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/DirectoryKinds.h"
#include "settings/AgentPaths.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

// Uses the temporary program directory of ConfigFixture, whose portable data lives under
// program/data.
class DirectoryKindsTest : public ConfigFixture {};

// For the shared cache the table shows the order of precedence: the cache directory when one is
// set, else the shared directory's cache, else the local cache. Engine packages move to the shared
// directory when one is set. Every user kind and kData stay local.
TEST_F(DirectoryKindsTest, SharedDirectoriesRedirectOnlyTheSharedKinds)
{
    const std::string local = program / "data";
    const std::string shared = program / "shared";
    const std::string cache = program / "cache-only";
    // sharedDir and cacheDir are flags: a non-empty string means the setting is made for that
    // case, and an empty one clears it.
    const struct {
        const char* sharedDir;
        const char* cacheDir;
        DirectoryKind kind;
        std::string path;
    } cases[] = {
        {"", "", DirectoryKind::kSharedCache, local + "/cache"},
        {"S", "", DirectoryKind::kSharedCache, shared + "/cache"},
        {"S", "C", DirectoryKind::kSharedCache, cache},
        {"", "C", DirectoryKind::kSharedCache, cache},
        {"S", "C", DirectoryKind::kUserCache, local + "/cache"},
        {"", "", DirectoryKind::kEnginePackages, local + "/packages"},
        {"S", "C", DirectoryKind::kEnginePackages, shared + "/packages"},
        {"S", "C", DirectoryKind::kUserPackages, local + "/packages"},
        {"S", "C", DirectoryKind::kUserExec, local + "/exec"},
        {"S", "C", DirectoryKind::kData, local + "/data"},
    };
    // AgentPaths::Get() returns one object for all cases, so each case sets both directories,
    // clearing the one it does not use, before resolving.
    for (const auto& c : cases) {
        AgentPaths::Get().SetSharedDir(*c.sharedDir ? wxString::FromUTF8(shared) : wxString());
        AgentPaths::Get().SetCacheDir(*c.cacheDir ? wxString::FromUTF8(cache) : wxString());
        // An empty item name yields the base directory itself. A name is appended after a slash,
        // as in local + "/cache/f.zip".
        EXPECT_EQ(ResolveDirectory(c.kind, "", false).utf8_string(), c.path) << c.path;
        EXPECT_EQ(ResolveDirectory(c.kind, "f.zip", false).utf8_string(), c.path + "/f.zip");
    }
    // Every resolution above passes false for creation, so the shared directory must still not
    // exist.
    EXPECT_FALSE(Exists(shared)) << "nothing is created without the create flag";
}

// With creation on, the base directory and its missing parents deep/er are made. The named item
// f.zip is only part of the returned path.
TEST_F(DirectoryKindsTest, CreatingMakesTheBaseButNotTheNamedItem)
{
    AgentPaths::Get().SetCacheDir(wxString::FromUTF8(program / "deep/er/cache"));
    EXPECT_EQ(ResolveDirectory(DirectoryKind::kSharedCache, "f.zip", true).utf8_string(), program / "deep/er/cache/f.zip");
    EXPECT_TRUE(Exists(program / "deep/er/cache"));
    EXPECT_FALSE(Exists(program / "deep/er/cache/f.zip"));
}

// While a DirectoryResolutionScope lives, the first resolution of a kind is kept. After
// ForcePortable and the removal of the data directory, the second resolution with creation on
// returns the same path without making it again.
TEST_F(DirectoryKindsTest, AResolutionScopeLooksUpEachKindOnce)
{
    {
        const DirectoryResolutionScope once;
        EXPECT_EQ(ResolveDirectory(DirectoryKind::kData, "", true).utf8_string(), DataDir());
        AgentPaths::Get().ForcePortable();
        std::filesystem::remove_all(DataDir());
        EXPECT_EQ(ResolveDirectory(DirectoryKind::kData, "", true).utf8_string(), DataDir());
        EXPECT_FALSE(Exists(DataDir())) << "the scope remembered the directory";
    }
    // Once the scope has ended, resolution runs afresh and recreates the data directory.
    ResolveDirectory(DirectoryKind::kData, "", true);
    EXPECT_TRUE(Exists(DataDir()));
}

// The user's own directories are private, also when an older agent or a loose umask left them
// open; shared directories belong to whoever set them up and stay as they are.
TEST_F(DirectoryKindsTest, OwnDirectoriesAreTheUsersAloneSharedOnesAreLeftAlone)
{
    namespace fs = std::filesystem;
    const std::string local = program / "data";
    const std::string shared = program / "shared";
    const std::string cache = program / "cache-only";
    // The directories exist beforehand so that resolution finds the loose modes set next.
    for (const std::string& dir : {local + "/cache", shared, cache})
        fs::create_directories(dir);
    // 0775 is the open mode that the own directories must be tightened from and that the shared
    // ones must keep.
    for (const std::string& dir : {local, local + "/cache", shared, cache})
        ASSERT_EQ(chmod(dir.c_str(), 0775), 0);
    AgentPaths::Get().SetSharedDir(wxString::FromUTF8(shared));
    AgentPaths::Get().SetCacheDir(wxString::FromUTF8(cache));
    // umask 022 makes the mode of a freshly created shared directory predictable: 0777 without 022
    // gives 0755, as the new shared packages directory shows. The old mask is restored right
    // after, so later tests are unaffected.
    const mode_t saved = umask(022);
    for (const DirectoryKind kind : {DirectoryKind::kSharedCache, DirectoryKind::kUserCache, DirectoryKind::kEnginePackages,
                                     DirectoryKind::kUserPackages, DirectoryKind::kUserExec, DirectoryKind::kData})
        ResolveDirectory(kind, "", true);
    umask(saved);
    // Own directories end at 0700, whether they existed with 0775 or were just created. The shared
    // and cache-only directories keep their 0775.
    const struct {
        std::string dir;
        mode_t mode;
    } expected[] = {
        {local, 0700},          {local + "/cache", 0700},   {local + "/packages", 0700},
        {local + "/exec", 0700}, {local + "/data", 0700},    {shared, 0775},
        {cache, 0775},          {shared + "/packages", 0755},
    };
    for (const auto& e : expected) {
        struct stat info {};
        ASSERT_EQ(stat(e.dir.c_str(), &info), 0) << e.dir;
        // Masking with 0777 compares only the permission bits of st_mode, not its file-type bits.
        EXPECT_EQ(info.st_mode & 0777, e.mode) << e.dir;
    }
    // The browser session directory lies under the data kind, at data/data/browser.
    EXPECT_EQ(BrowserSessionDirectory(false).utf8_string(), local + "/data/browser");
}

}  // namespace
