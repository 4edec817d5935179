// SPDX-License-Identifier: MIT
// Tree patches made by corvane-mkpatch (with the real bsdiff) applied to real trees, and
// hand-made hostile patches that must be refused without touching the tree.
#include "platform/binarypatch/binarypatch.h"
#include "support/Bytes.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeFiles.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>

namespace {

using Json = nlohmann::json;

std::string RandomBytes(size_t length, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// Applies and hands back the error text ("" on success).
std::string Apply(const std::string& tree, const std::string& patch)
{
    char* error = nullptr;
    const int result = BinaryPatcher_apply(tree.c_str(), patch.c_str(), &error, nullptr);
    std::string text = error ? error : "";
    BinaryPatcher_free(error);
    if (result != 0 && text.empty())
        return "(failure without text)";
    return result == 0 ? std::string() : text;
}

std::string Offset(int64_t value)
{
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i, magnitude >>= 8)
        bytes[i] = static_cast<char>(magnitude & 0xFF);
    if (value < 0)
        bytes[7] = static_cast<char>(bytes[7] | 0x80);
    return bytes;
}

std::string Bzip2(const std::string& bytes)
{
    std::string out(bytes.size() + bytes.size() / 100 + 600, '\0');
    auto length = static_cast<unsigned int>(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(bytes.data()),
                             static_cast<unsigned int>(bytes.size()), 9, 0, 0);
    out.resize(length);
    return out;
}

std::string Delta(const std::vector<std::array<int64_t, 3>>& controls, const std::string& diff,
                  const std::string& extra, int64_t newSize)
{
    std::string control;
    for (const auto& triple : controls)
        control += Offset(triple[0]) + Offset(triple[1]) + Offset(triple[2]);
    const std::string packedControl = Bzip2(control);
    const std::string packedDiff = Bzip2(diff);
    return "BSDIFF40" + Offset(static_cast<int64_t>(packedControl.size())) +
           Offset(static_cast<int64_t>(packedDiff.size())) + Offset(newSize) + packedControl + packedDiff +
           Bzip2(extra);
}

void WritePatch(const std::string& path, const Json& operations,
                const std::vector<std::pair<std::string, std::string>>& data)
{
    const Json manifest = {{"format", "corvane-tree-patch"}, {"version", 1}, {"operations", operations}};
    std::vector<ZipItem> items{{"manifest.json", manifest.dump()}};
    for (const auto& [name, bytes] : data)
        items.push_back({name, bytes});
    WriteZip(path, items);
}

TEST(BinaryPatch, PatchMadeWithBsdiffTurnsTheOldTreeIntoTheNewOne)
{
    TempDir dir;
    std::string engine = RandomBytes(300000, 1);
    const std::string oldEngine = engine;
    engine.replace(1000, 5, "hello");
    engine.insert(150000, RandomBytes(4000, 2));
    engine.erase(250000, 1000);
    WriteTree(dir / "old", {{"lib/engine.bin", oldEngine}, {"readme.txt", "first\n"}, {"gone/deep/x", "x"},
                            {"was-file", "f"}, {"was-dir/y", "y"}, {"bin/run", "#!/bin/sh\n"}, {"same", "same"}});
    WriteTree(dir / "new", {{"lib/engine.bin", engine}, {"readme.txt", "second\n"}, {"was-file/inner", "i"},
                            {"was-dir", "now a file"}, {"bin/run", "#!/bin/sh\nexit 0\n"}, {"same", "same"},
                            {"empty/", ""}, {"new/nested/file", RandomBytes(5000, 3)}, {"new/empty-file", ""}});
    std::filesystem::permissions(dir / "new/bin/run", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    std::filesystem::copy(dir / "old", dir / "tree", std::filesystem::copy_options::recursive);

    const ProcessResult made = RunProgram({BuiltProgram("corvane-mkpatch"), dir / "old", dir / "new", dir / "p.zip"});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    EXPECT_EQ(Apply(dir / "tree", dir / "p.zip"), "");
    EXPECT_EQ(SnapshotTree(dir / "tree"), SnapshotTree(dir / "new"));
    // Applying the same patch again finds the inputs changed and leaves the tree alone.
    EXPECT_NE(Apply(dir / "tree", dir / "p.zip"), "");
    EXPECT_EQ(SnapshotTree(dir / "tree"), SnapshotTree(dir / "new"));
}

TEST(BinaryPatch, DamagedContainerIsRefused)
{
    TempDir dir;
    WriteTree(dir / "old", {{"f", RandomBytes(100000, 4)}});
    WriteTree(dir / "new", {{"f", RandomBytes(100000, 5)}, {"g", RandomBytes(100000, 6)}});
    std::filesystem::copy(dir / "old", dir / "tree", std::filesystem::copy_options::recursive);
    ASSERT_EQ(RunProgram({BuiltProgram("corvane-mkpatch"), dir / "old", dir / "new", dir / "p.zip"}).exitCode, 0);
    const std::string whole = ReadFile(dir / "p.zip");

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"not a zip", "just some text"},
        {"empty", ""},
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"one byte flipped in the data", [&] {
             std::string bytes = whole;
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "bad.zip", c.bytes);
        EXPECT_NE(Apply(dir / "tree", dir / "bad.zip"), "");
        EXPECT_EQ(SnapshotTree(dir / "tree"), SnapshotTree(dir / "old"));
    }
}

class HostilePatch : public testing::Test {
protected:
    void SetUp() override
    {
        WriteTree(tree, {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}});
        WriteTree(outside, {{"f", "outside"}});
        std::filesystem::create_directory_symlink(outside, tree + "/link");
        before = SnapshotTree(tree);
    }

    TempDir dir;
    const std::string tree = dir / "tree";
    const std::string outside = dir / "outside";
    TreeSnapshot before;
};

TEST_F(HostilePatch, IsRefusedAndLeavesTheTreeAsItWas)
{
    const Json freshAdd = {{"op", "add"}, {"path", "fresh.txt"}, {"data", "d/fresh"}, {"sha1", Sha1Hex("fresh")}};
    const auto patchOp = [](const std::string& path, const std::string& from, const std::string& result) {
        return Json{{"op", "patch"}, {"path", path}, {"data", "d/delta"}, {"from", Sha1Hex(from)}, {"sha1", Sha1Hex(result)}};
    };
    const auto addOp = [](const std::string& path, const std::string& content) {
        return Json{{"op", "add"}, {"path", path}, {"data", "d/add"}, {"sha1", Sha1Hex(content)}};
    };
    const struct {
        const char* name;
        Json op;
        std::string data;  // for d/delta or d/add
        const char* error;
    } cases[] = {
        {"climbing path", addOp("../escape", "x"), "x", "unsafe path"},
        {"climbing inside the path", addOp("dir/../../escape", "x"), "x", "unsafe path"},
        {"absolute path", addOp(outside + "/new", "x"), "x", "unsafe path"},
        {"through a symbolic link", addOp("link/new", "x"), "x", "path blocked"},
        {"patch through a symbolic link", patchOp("link/f", "outside", "x"),
         Delta({{0, 1, 0}}, "", "x", 1), "missing in the tree"},
        {"add over an existing file", addOp("a.txt", "x"), "x", "already exists"},
        {"wrong result digest", addOp("new.txt", "expected"), "other", "result digest mismatch"},
        {"wrong input digest", patchOp("a.txt", "not alpha", "alphb"),
         Delta({{5, 0, 0}}, std::string(4, '\0') + "\1", "", 5), "input digest mismatch"},
        {"wrong input digest and a broken delta", patchOp("a.txt", "not alpha", "alphb"), "not a delta",
         "input digest mismatch"},
        {"diff length beyond the new size", patchOp("a.txt", "alpha", "alpha"),
         Delta({{6, 0, 0}}, std::string(6, '\0'), "", 5), "control values out of range"},
        {"diff length beyond the old file", patchOp("a.txt", "alpha", "alpha+"),
         Delta({{6, 0, 0}}, std::string(6, '\0'), "", 6), "control values out of range"},
        {"negative extra length", patchOp("a.txt", "alpha", "alpha"),
         Delta({{5, -1, 0}}, std::string(5, '\0'), "", 5), "control values out of range"},
        {"seek before the old file", patchOp("a.txt", "alpha", "alpha"),
         Delta({{0, 5, -1}}, "", "alpha", 5), "control values out of range"},
        {"seek past the old file", patchOp("a.txt", "alpha", "alpha"),
         Delta({{0, 5, 6}}, "", "alpha", 5), "control values out of range"},
        {"control block ends early", patchOp("a.txt", "alpha", "alphaalpha"),
         Delta({{5, 0, -5}}, std::string(5, '\0'), "", 10), "truncated BSDIFF40 control block"},
        {"new size beyond the limit", patchOp("a.txt", "alpha", "alpha"),
         Delta({{5, 0, 0}}, std::string(5, '\0'), "", int64_t{1} << 40), "header values out of range"},
        {"not a delta", patchOp("a.txt", "alpha", "alpha"), "BSDIFF4", "not a BSDIFF40 delta"},
        {"delete of a missing path", Json{{"op", "delete"}, {"path", "nothing"}}, "", "missing in the tree"},
        {"unknown operation", Json{{"op", "chmod"}, {"path", "a.txt"}}, "", "unknown operation"},
        {"patch below a deleted directory",
         Json::array({Json{{"op", "delete"}, {"path", "dir"}}, patchOp("dir/b.txt", "beta", "beta")}), "",
         "below a deleted directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json operations = Json::array({freshAdd});
        if (c.op.is_array())
            operations.insert(operations.end(), c.op.begin(), c.op.end());
        else
            operations.push_back(c.op);
        std::vector<std::pair<std::string, std::string>> data{{"d/fresh", "fresh"}};
        for (const Json& op : operations) {
            if (op.contains("data") && op["data"] != "d/fresh")
                data.emplace_back(op["data"].get<std::string>(), c.data);
        }
        WritePatch(dir / "p.zip", operations, data);
        EXPECT_NE(Apply(tree, dir / "p.zip").find(c.error), std::string::npos) << Apply(tree, dir / "p.zip");
        EXPECT_EQ(SnapshotTree(tree), before);
        EXPECT_EQ(SnapshotTree(outside), (TreeSnapshot{{"f", "outside"}}));
    }
}

TEST_F(HostilePatch, ContainerEntriesMustMatchTheManifest)
{
    const Json add = {{"op", "add"}, {"path", "new.txt"}, {"data", "d/1"}, {"sha1", Sha1Hex("one")}};
    const struct {
        const char* name;
        std::vector<ZipItem> items;
        const char* error;
    } cases[] = {
        {"no manifest", {{"d/1", "one"}}, "no manifest"},
        {"manifest not first", {{"d/1", "one"}, {"manifest.json", "{}"}}, "no manifest"},
        {"manifest not JSON", {{"manifest.json", "{"}}, "not valid JSON"},
        {"unknown format", {{"manifest.json", R"({"format":"other","version":1,"operations":[]})"}}, "format"},
        {"data entry missing",
         {{"manifest.json", Json{{"format", "corvane-tree-patch"}, {"version", 1}, {"operations", {add}}}.dump()}},
         "missing entry"},
        {"entry nobody asked for",
         {{"manifest.json", Json{{"format", "corvane-tree-patch"}, {"version", 1}, {"operations", {add}}}.dump()},
          {"d/1", "one"},
          {"d/2", "two"}},
         "unexpected entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteZip(dir / "p.zip", c.items);
        EXPECT_NE(Apply(tree, dir / "p.zip").find(c.error), std::string::npos) << Apply(tree, dir / "p.zip");
        EXPECT_EQ(SnapshotTree(tree), before);
    }
}

TEST_F(HostilePatch, HandMadeDeltaWithinBoundsApplies)
{
    // "alpha" -> "alpHA!": three bytes copied, two changed through the diff, one extra byte.
    const std::string diff = std::string(3, '\0') + std::string(1, 'H' - 'h') + std::string(1, 'A' - 'a');
    const Json op = {{"op", "patch"}, {"path", "a.txt"}, {"data", "d/x"}, {"from", Sha1Hex("alpha")},
                     {"sha1", Sha1Hex("alpHA!")}, {"executable", true}};
    WritePatch(dir / "p.zip", Json::array({op}), {{"d/x", Delta({{5, 1, -5}}, diff, "!", 6)}});
    EXPECT_EQ(Apply(tree, dir / "p.zip"), "");
    EXPECT_EQ(SnapshotTree(tree)["a.txt"], "[x]alpHA!");
}

}  // namespace
