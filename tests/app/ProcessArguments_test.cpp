// SPDX-License-Identifier: MIT
// The password of -w leaves the process's argument area, which every user can read, while the
// agent keeps reading its own copy.
#include "app/ProcessArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An argument area as the kernel lays it out: the strings one after another in one block.
class ArgumentArea {
public:
    explicit ArgumentArea(const std::vector<std::string>& arguments)
    {
        for (const std::string& argument : arguments)
            offsets.push_back(Append(argument));
        for (const size_t offset : offsets)
            pointers.push_back(block.data() + offset);
        pointers.push_back(nullptr);
    }

    int Count() const { return static_cast<int>(offsets.size()); }
    char** Vector() { return pointers.data(); }
    // What /proc/<pid>/cmdline would show, with spaces for the separating zeros.
    std::string Shown() const
    {
        std::string shown(block.begin(), block.end() - 1);
        for (char& byte : shown)
            byte = byte == '\0' ? ' ' : byte;
        return shown;
    }

private:
    size_t Append(const std::string& argument)
    {
        const size_t at = block.size();
        block.insert(block.end(), argument.begin(), argument.end());
        block.push_back('\0');
        return at;
    }

    std::vector<char> block;
    std::vector<size_t> offsets;
    std::vector<char*> pointers;
};

TEST(ProcessArguments, PasswordsAreMaskedInPlaceKeepingTheirLength)
{
    const struct {
        std::vector<std::string> arguments;
        const char* shown;
    } cases[] = {
        {{"agent", "-s", "host", "-w", "secret"}, "agent -s host -w ******"},
        {{"agent", "-wsecret"}, "agent -w******"},
        {{"agent", "-w=secret"}, "agent -w*******"},
        {{"agent", "--password", "secret", "-l", "jo"}, "agent --password ****** -l jo"},
        {{"agent", "--password=secret"}, "agent --password=******"},
        {{"agent", "-w", "one", "-w", "two"}, "agent -w *** -w ***"},
        {{"agent", "-w"}, "agent -w"},
        {{"agent", "-l", "jo", "http://a.example/"}, "agent -l jo http://a.example/"},
        {{"agent", "--passwords", "kept"}, "agent --passwords kept"},
        {{"agent", "--", "-w", "http://a.example/"}, "agent -- -w http://a.example/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ArgumentArea area(c.arguments);
        ProcessArguments copies(area.Count(), area.Vector());
        EXPECT_EQ(area.Shown(), c.shown);
        ASSERT_EQ(copies.Count(), area.Count());
        for (int i = 0; i < copies.Count(); ++i)
            EXPECT_EQ(copies.Vector()[i], c.arguments[static_cast<size_t>(i)]) << "the agent reads the password";
        EXPECT_EQ(copies.Vector()[copies.Count()], nullptr);
    }
}

}  // namespace
