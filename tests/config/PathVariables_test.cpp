// SPDX-License-Identifier: MIT
#include "ConfigFixture.h"

#include "config/PathVariables.h"

namespace {

class PathVariablesTest : public ConfigFixture {
protected:
    // Writes the expected directories in place of the markers.
    std::string Paths(std::string text) const
    {
        // Replaces every occurrence of each marker with the fixture's directory, so the expected
        // texts can be written without real paths.
        for (const auto& [marker, dir] : {std::pair{"@DATA", DataDir()}, std::pair{"@EXEC", ExecDir()},
                                          std::pair{"@PACKAGES", PackagesDir()}}) {
            for (size_t at; (at = text.find(marker)) != std::string::npos;)
                text.replace(at, strlen(marker), dir);
        }
        return text;
    }
};

// Only $(exec), $(data) and $(packages) expand here: session-directory variables, uppercase names
// and unclosed variables are left as written, and $(exec)/../data comes out as the data
// directory's path.
TEST_F(PathVariablesTest, ValueExpansion)
{
    const struct {
        const char* value;
        const char* expanded;
    } cases[] = {
        {"$(exec)/../data/prefs.js", "@DATA/prefs.js"},
        {"$(exec)/bin/run", "@EXEC/bin/run"},
        {"$(packages)/java/bin:$(packages)/tools", "@PACKAGES/java/bin:@PACKAGES/tools"},
        {"--url=http://host.example/a/b?c=d", "--url=http://host.example/a/b?c=d"},
        {"$(session_dir)/x and $(session_dir|unix_sep)", "$(session_dir)/x and $(session_dir|unix_sep)"},
        {"$(EXEC) $(exec", "$(EXEC) $(exec"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandValue(c.value).utf8_string(), Paths(c.expanded)) << c.value;
}

// $(session_dir|unix_sep) turns backslashes into slashes; an empty session directory leaves
// $(session_dir) unexpanded while $(data) still expands, and here $(exec)/../data keeps its ".."
// part.
TEST_F(PathVariablesTest, SubstitutionWithASessionDirectory)
{
    const struct {
        const char* text;
        const char* sessionDir;
        const char* result;
    } cases[] = {
        {"dir=$(session_dir);u=$(session_dir|unix_sep)", "C:\\s\\one", "dir=C:\\s\\one;u=C:/s/one"},
        {"$(session_dir)/$(session_dir)", "/x", "/x//x"},
        {"$(data)/$(session_dir)", "", "@DATA/$(session_dir)"},
        {"$(exec)/../data", "/s", "@EXEC/../data"},
    };
    for (const auto& c : cases) {
        wxString text = c.text;
        SubstituteVariables(text, c.sessionDir);
        EXPECT_EQ(text.utf8_string(), Paths(c.result)) << c.text;
    }
}

TEST_F(PathVariablesTest, NamedDirectoriesExistAfterwards)
{
    // Expansion creates the directories it names, so none exists beforehand.
    EXPECT_FALSE(Exists(DataDir()));
    ExpandValue("$(data)/a $(exec)/b $(packages)/c");
    EXPECT_TRUE(Exists(DataDir()));
    EXPECT_TRUE(Exists(ExecDir()));
    EXPECT_TRUE(Exists(PackagesDir()));
}

TEST_F(PathVariablesTest, KeyTransformKeepsSubDirectories)
{
    EXPECT_EQ(TransformKey("prefs/user/a.ini"), "prefs/user/a.ini");
}

}  // namespace
