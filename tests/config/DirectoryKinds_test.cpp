// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/DirectoryKinds.h"
#include "settings/AgentPaths.h"

#include <filesystem>

namespace {

class DirectoryKindsTest : public ConfigFixture {};

TEST_F(DirectoryKindsTest, SharedDirectoriesRedirectOnlyTheSharedKinds)
{
    const std::string local = program / "data";
    const std::string shared = program / "shared";
    const std::string cache = program / "cache-only";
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
    for (const auto& c : cases) {
        AgentPaths::Get().SetSharedDir(*c.sharedDir ? wxString::FromUTF8(shared) : wxString());
        AgentPaths::Get().SetCacheDir(*c.cacheDir ? wxString::FromUTF8(cache) : wxString());
        EXPECT_EQ(ResolveDirectory(c.kind, "", false).utf8_string(), c.path) << c.path;
        EXPECT_EQ(ResolveDirectory(c.kind, "f.zip", false).utf8_string(), c.path + "/f.zip");
    }
    EXPECT_FALSE(Exists(shared)) << "nothing is created without the create flag";
}

TEST_F(DirectoryKindsTest, CreatingMakesTheBaseButNotTheNamedItem)
{
    AgentPaths::Get().SetCacheDir(wxString::FromUTF8(program / "deep/er/cache"));
    EXPECT_EQ(ResolveDirectory(DirectoryKind::kSharedCache, "f.zip", true).utf8_string(), program / "deep/er/cache/f.zip");
    EXPECT_TRUE(Exists(program / "deep/er/cache"));
    EXPECT_FALSE(Exists(program / "deep/er/cache/f.zip"));
}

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
    ResolveDirectory(DirectoryKind::kData, "", true);
    EXPECT_TRUE(Exists(DataDir()));
}

}  // namespace
