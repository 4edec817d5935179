// SPDX-License-Identifier: MIT
// Package extraction and tree patching side by side with the standard tools, on the same disk:
//   bench-packages [WORK_DIR]   (default: bench-packages-work beside the program)
// 1. A generated archive of about 200 MB (many files of mixed sizes, some compressible, some
//    not) extracted by the agent's extractor and by `unzip -q`.
// 2. A tree patch made by corvane-mkpatch applied by the patcher, and `bspatch` run on each
//    changed file with the same bsdiff deltas.
// The sides take turns a few times; each prints a row of the table with the best and median times.
#include "common/BenchFiles.h"
#include "common/BenchRow.h"
#include "config/ZipExtractor.h"
#include "platform/binarypatch/binarypatch.h"

#include <wx/init.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The spawned tools receive this process's environment through this declaration, which Run passes
// to posix_spawnp.
extern char** environ;

namespace {

// The two sides take turns inside each run, so slow drift in disk or cache state falls on both of
// them rather than on whichever side runs last.
constexpr int kRuns = 3;
constexpr int kSmallFiles = 4000;
constexpr int kMediumFiles = 300;
constexpr int kLargeFiles = 12;
constexpr int kPatchedFiles = 24;
// 3 << 20 is 3,145,728 bytes, the size of every old file in the patch tree.
constexpr size_t kPatchedFileBytes = size_t{3} << 20;

// Arguments arrive by value because argv must point at writable characters that live until the
// spawn returns. The result is true only when the spawn succeeds, waitpid reaps that same child,
// and the child exits normally with status 0. A signal or a nonzero exit gives false.
bool Run(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawnp needs a null pointer to end the argument vector.
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
           WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Text-like bytes (compress well) or random ones (do not).
std::string Content(std::mt19937& random, size_t size, bool compressible)
{
    // sizeof counts the terminating NUL, so the index below wraps at sizeof kWords - 1 and never
    // reaches it.
    static const char kWords[] = "lorem ipsum dolor sit amet engine package browser zone session ";
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = compressible ? kWords[(i + random() % 3) % (sizeof kWords - 1)] : static_cast<char>(random());
    return bytes;
}

void MakeArchiveTree(const fs::path& root)
{
    // The fixed seed makes every generated tree identical, and with it the archive.
    std::mt19937 random(7);
    // There are 4000 files spread over small0 to small39, each 1024 to 17407 bytes long, and three
    // in four are compressible. On average they add up to about 36 MB; the medium files add about
    // 86 MB and the large ones about 72 MB, which gives the roughly 200 MB total.
    for (int i = 0; i < kSmallFiles; ++i)
        bench::WriteWhole(root / ("small" + std::to_string(i % 40)) / (std::to_string(i) + ".txt"),
              Content(random, 1024 + random() % 16384, i % 4 != 0));
    // There are 300 files from 64 KiB to just under 512 KiB, and the even-numbered ones are
    // compressible.
    for (int i = 0; i < kMediumFiles; ++i)
        bench::WriteWhole(root / "medium" / (std::to_string(i) + ".bin"), Content(random, 65536 + random() % 458752, i % 2 == 0));
    // There are 12 files from 4 MiB to just under 8 MiB, and one in three is compressible.
    for (int i = 0; i < kLargeFiles; ++i)
        bench::WriteWhole(root / "large" / (std::to_string(i) + ".bin"), Content(random, (size_t{4} << 20) + random() % (size_t{4} << 20), i % 3 == 0));
}

// Wall-clock seconds of one piece of work after its preparation, or -1 when either failed.
double Seconds(const std::function<bool()>& prepare, const std::function<bool()>& work)
{
    // Preparation runs outside the measured span, so only the work itself is timed.
    if (!prepare())
        return -1;
    const auto start = std::chrono::steady_clock::now();
    if (!work())
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our side and the reference in turns, kRuns times each; false when a run failed.
bool Alternate(const std::function<bool()>& prepareOurs, const std::function<bool()>& ours,
               const std::function<bool()>& prepareTheirs, const std::function<bool()>& theirs,
               std::vector<double>& ourSeconds, std::vector<double>& theirSeconds)
{
    for (int run = 0; run < kRuns; ++run) {
        ourSeconds.push_back(Seconds(prepareOurs, ours));
        theirSeconds.push_back(Seconds(prepareTheirs, theirs));
        // A -1 from Seconds marks a failed run. The caller then drops the partial timings and
        // prints no row.
        if (ourSeconds.back() < 0 || theirSeconds.back() < 0)
            return false;
    }
    return true;
}

// Removal errors are ignored, so a missing directory is fine. If the removal left the directory in
// place, create_directories returns false and the run counts as failed.
bool Fresh(const fs::path& dir)
{
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    // The sync flushes the deletion and earlier writes to disk, so they do not land inside the
    // timed work; its result is not checked.
    Run({"sync"});
    return fs::create_directories(dir);
}

void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& theirs, const char* tool)
{
    for (size_t run = 0; run < ours.size(); ++run)
        std::printf("%-28s run %zu: ours %8.3f s   %-8s %8.3f s\n", what, run + 1, ours[run], tool, theirs[run]);
    // The per-run lines above come first, then the summary row with best and median times.
    bench::PrintRow(what, "s", ours, tool, theirs, "<=1.0");
}

bool BenchExtraction(const fs::path& work)
{
    const fs::path source = work / "archive-tree";
    const fs::path archive = work / "archive.zip";
    // An existing archive is reused, so the tree and the zip are built only the first time a work
    // directory is used.
    if (!fs::exists(archive)) {
        MakeArchiveTree(source);
        // zip runs from inside the tree, so the entries are stored relative to it rather than with
        // the work directory's path.
        if (!Run({"sh", "-c", "cd '" + source.string() + "' && zip -q -r '" + archive.string() + "' ."}))
            return false;
    }
    // Dividing by 1e6 gives decimal megabytes.
    std::printf("archive: %.1f MB compressed\n", static_cast<double>(fs::file_size(archive)) / 1e6);
    const fs::path ourDir = work / "extract-ours";
    const fs::path unzipDir = work / "extract-unzip";
    std::vector<double> ours;
    std::vector<double> theirs;
    // Both sides extract into a freshly emptied directory on every run.
    const bool ok = Alternate([&] { return Fresh(ourDir); }, [&] {
        wxString reason;
        const bool extracted = ZipExtractor(archive.string(), ourDir.string()).Run(nullptr, nullptr, 0, reason);
        // The extractor's reason goes to stderr, and the run counts as failed.
        if (!extracted)
            std::fprintf(stderr, "extraction failed: %s\n", reason.utf8_str().data());
        return extracted;
    }, [&] { return Fresh(unzipDir); },
        [&] { return Run({"unzip", "-q", archive.string(), "-d", unzipDir.string()}); }, ours, theirs);
    if (!ok)
        return false;
    Report("extraction (~200 MB archive)", ours, theirs, "unzip -q");
    return true;
}

bool MakePatchTrees(const fs::path& oldTree, const fs::path& newTree, const fs::path& deltas)
{
    // The seed differs from the archive's, and it makes the trees and deltas the same on every
    // build.
    std::mt19937 random(11);
    for (int i = 0; i < kPatchedFiles; ++i) {
        const std::string name = "lib/part" + std::to_string(i) + ".bin";
        // Even-numbered files are compressible.
        std::string bytes = Content(random, kPatchedFileBytes, i % 2 == 0);
        bench::WriteWhole(oldTree / name, bytes);
        // Fifty random bytes are overwritten. The same position may be hit twice, or keep its
        // value.
        for (int change = 0; change < 50; ++change)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        // Inserting 20000 random bytes at a random offset makes each new file 3,165,728 bytes long
        // and shifts everything after the insertion point.
        bytes.insert(random() % bytes.size(), Content(random, 20000, false));
        bench::WriteWhole(newTree / name, bytes);
        // The bsdiff delta for file i is stored as deltas/i. bspatch later reads it back under the
        // same index.
        if (!Run({"bsdiff", (oldTree / name).string(), (newTree / name).string(), (deltas / std::to_string(i)).string()}))
            return false;
    }
    return true;
}

bool BenchPatch(const fs::path& work, const std::string& mkpatch)
{
    const fs::path oldTree = work / "patch-old";
    const fs::path newTree = work / "patch-new";
    const fs::path deltas = work / "patch-deltas";
    const fs::path patch = work / "tree.patch";
    // The patch is rebuilt only when tree.patch is missing. The deltas are made in the same step,
    // so both sides always work from one generation.
    if (!fs::exists(patch)) {
        fs::create_directories(deltas);
        if (!MakePatchTrees(oldTree, newTree, deltas) ||
            !Run({mkpatch, oldTree.string(), newTree.string(), patch.string()}))
            return false;
    }
    const fs::path ourTree = work / "patch-ours";
    const fs::path bspatchOut = work / "patch-bspatch";
    // The patcher changes the tree in place, so each of its runs starts from a fresh copy of the
    // old tree. The copy and sync are preparation and are not timed. fs::copy throws on failure
    // rather than returning false.
    const auto copyOld = [&](const fs::path& to) {
        std::error_code ignored;
        fs::remove_all(to, ignored);
        fs::copy(oldTree, to, fs::copy_options::recursive);
        Run({"sync"});
        return true;
    };
    std::vector<double> ours;
    std::vector<double> theirs;
    const bool ok = Alternate([&] { return copyOld(ourTree); }, [&] {
        char* error = nullptr;
        // A result of 0 means success. The error text is freed whether or not it was set.
        const int result = BinaryPatcher_apply(ourTree.c_str(), patch.c_str(), &error, nullptr);
        if (result != 0)
            std::fprintf(stderr, "patch failed: %s\n", error ? error : "");
        BinaryPatcher_free(error);
        return result == 0;
    }, [&] { return Fresh(bspatchOut / "lib"); }, [&] {
        // Each run spawns one bspatch process per changed file, 24 in all, and every spawn counts
        // in the measured time.
        for (int i = 0; i < kPatchedFiles; ++i) {
            const std::string name = "lib/part" + std::to_string(i) + ".bin";
            if (!Run({"bspatch", (oldTree / name).string(), (bspatchOut / name).string(), (deltas / std::to_string(i)).string()}))
                return false;
        }
        return true;
    }, ours, theirs);
    if (!ok)
        return false;
    Report("tree patch (24 files of 3 MiB)", ours, theirs, "bspatch");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The toolkit is initialised before any code that uses wxString runs.
    wxInitializer toolkit;
    // The program directory comes from argv[0] made absolute against the current directory.
    // corvane-mkpatch is expected there.
    const fs::path programDir = fs::absolute(argv[0]).parent_path();
    const fs::path work = argc > 1 ? fs::path(argv[1]) : programDir / "bench-packages-work";
    fs::create_directories(work);
    const std::string mkpatch = (programDir / "corvane-mkpatch").string();
    // The patch benchmark is skipped when extraction fails, and either failure exits with 1.
    if (!BenchExtraction(work) || !BenchPatch(work, mkpatch)) {
        std::fprintf(stderr, "bench-packages: a step failed\n");
        return 1;
    }
    return 0;
}
