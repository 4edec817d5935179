// SPDX-License-Identifier: MIT
#include "platform/binarypatch/TreePatcher.h"

#include "base/NoReplaceRename.h"
#include "platform/binarypatch/Bsdiff40.h"
#include "platform/binarypatch/Sha1Digest.h"
#include "platform/binarypatch/StagedFile.h"
#include "platform/binarypatch/TreePatchFormat.h"

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

namespace {

// Size of each read from a container entry.
constexpr size_t kCopyChunkBytes = 256 * 1024;
// The staging directory is accessible to its owner only while results are built in it.
constexpr mode_t kStagingMode = 0700;
constexpr mode_t kDirectoryMode = 0755;
// Requested modes for staged files. The umask still applies unless SetMode is called, which only
// the patch path does.
constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kExecutableMode = 0777;
// Bounds how many staging names are tried while the names found already exist.
constexpr int kStagingAttempts = 100;

// The counter is shared by every patcher in the process, so the pid plus the counter gives a fresh
// name to each attempt and each instance.
std::atomic<unsigned> stagingCounter{0};

bool Fail(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

std::string SystemError()
{
    // Must be called right after the failing call, before anything else can change errno.
    return std::strerror(errno);
}

// Streams the current entry to `sink`; fails when it is longer than `limit` or damaged (the
// container's checksum is verified when the entry's end is read).
bool ReadEntry(wxZipInputStream& zip, uint64_t limit, const ByteSink& sink, const std::string& name,
               std::string& error)
{
    std::vector<uint8_t> buffer(kCopyChunkBytes);
    uint64_t total = 0;
    while (true) {
        zip.Read(buffer.data(), buffer.size());
        const size_t got = zip.LastRead();
        total += got;
        // The running total is checked before the sink is called, so bytes beyond the limit never
        // reach it.
        if (total > limit)
            return Fail(error, "entry too large in patch: " + name);
        if (got > 0 && !sink(buffer.data(), got))
            return Fail(error, "unable to write the result of " + name);
        // A short read ends the entry. An entry whose length is an exact multiple of the chunk
        // takes one more read, which returns 0 bytes.
        if (got < buffer.size())
            break;
    }
    // Anything other than a clean end of entry is reported as damage.
    if (zip.GetLastError() != wxSTREAM_EOF)
        return Fail(error, "damaged entry in patch: " + name);
    return true;
}

// A read-only view of an existing file of the tree.
class MappedFile {
public:
    MappedFile(int dirFd, const std::string& name)
    {
        // O_NOFOLLOW makes a symbolic link at the leaf fail to open. A failed open, a failed stat
        // or a non-regular file leaves Ok false.
        const UniqueFd fd(openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!fd.Valid() || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
            return;
        // Only the permission bits, including setuid, setgid and sticky, are kept, so they can be
        // reused as the mode of a patched file.
        mode = info.st_mode & 07777;
        size = static_cast<size_t>(info.st_size);
        // An empty file is not mapped. Data stays null and size stays 0, but the file still counts
        // as Ok.
        if (size > 0) {
            void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
            if (mapped == MAP_FAILED)
                return;
            data = static_cast<const uint8_t*>(mapped);
            // The hint is advisory and its result is ignored.
            madvise(mapped, size, MADV_SEQUENTIAL);
        }
        ok = true;
    }
    ~MappedFile()
    {
        if (data)
            munmap(const_cast<uint8_t*>(data), size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Ok() const { return ok; }
    const uint8_t* Data() const { return data; }
    size_t Size() const { return size; }
    mode_t Mode() const { return mode; }

private:
    const uint8_t* data = nullptr;
    size_t size = 0;
    mode_t mode = 0;
    bool ok = false;
};

std::string StagedName(size_t index)
{
    // Each staged file is named by its operation's index, so names inside the staging directory
    // never clash.
    return std::to_string(index);
}

// The SHA-1 of a mapped file, computed on a thread of its own; the mapping must outlive it.
std::future<std::string> DigestAside(const MappedFile& file)
{
    // The file is captured by reference, so the caller must call get() before the mapping ends; a
    // future from std::async also waits in its destructor.
    return std::async(std::launch::async, [&file] {
        Sha1Digest digest;
        digest.Update(file.Data(), file.Size());
        return digest.HexFinal();
    });
}

// Applies `delta` to `old` into `out`; empty when that worked, otherwise why not.
std::string ApplyDeltaInto(StagedFile& out, mode_t mode, const std::vector<uint8_t>& delta, const MappedFile& old,
                           const std::string& path, std::string& digest)
{
    // Setting the mode exactly makes a patched file get the old bits or 0755/0644 whatever the
    // umask.
    if (!out.IsOpen() || !out.SetMode(mode))
        return "cannot create a staged file for " + path + ": " + SystemError();
    const ByteSink sink = [&out](const uint8_t* data, size_t length) { return out.Write(data, length); };
    std::string reason;
    // The result is limited to kMaxResultBytes, and each piece goes straight into the staged file.
    if (!ApplyBsdiff40(delta.data(), delta.size(), old.Data(), old.Size(), treepatch::kMaxResultBytes, sink, reason))
        return "invalid delta for " + path + ": " + reason;
    // Finish flushes the buffer and sets `digest` to the SHA-1 of every byte the delta produced.
    if (!out.Finish(digest))
        return "unable to write the result of " + path;
    return std::string();
}

}  // namespace

TreePatcher::~TreePatcher()
{
    // The staging descriptor is closed first. The directory is then removed by name through root,
    // after a failure or an empty one after a commit.
    if (staging.Valid()) {
        staging = UniqueFd();
        // Leftovers are harmless: the staging name is never used again.
        (void)RemoveTreeAt(root.Get(), stagingName);
    }
}

bool TreePatcher::Apply(const std::string& treeDir, const std::string& patchPath, std::string& error)
{
    // Root is opened without O_NOFOLLOW, so treeDir may itself be a link. Everything below it is
    // reached only through the no-follow helpers.
    root = UniqueFd(open(treeDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.Valid())
        return Fail(error, "cannot open directory " + treeDir + ": " + SystemError());
    // The container's own complaints become our error texts instead of log messages.
    wxLogNull quiet;
    wxFFileInputStream file(wxString(patchPath.c_str(), *wxConvFileName));
    if (!file.IsOk())
        return Fail(error, "cannot open patch file " + patchPath);
    wxZipInputStream zip(file);
    Log("applying " + patchPath + " to " + treeDir);
    // The steps run in order and stop at the first failure. Until Commit, the only change to the
    // tree is the staging directory.
    return ReadManifest(zip, error) && CheckTree(error) && CreateStaging(error) && StageAll(zip, error) &&
           Commit(error);
}

bool TreePatcher::ReadManifest(wxZipInputStream& zip, std::string& error)
{
    const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
    // The manifest must be the first entry; StageAll then reads the rest of the stream in order.
    if (!entry || entry->GetInternalName() != treepatch::kManifestEntry)
        return Fail(error, "not a tree patch: no manifest");
    std::string text;
    const ByteSink append = [&text](const uint8_t* data, size_t length) {
        text.append(reinterpret_cast<const char*>(data), length);
        return true;
    };
    if (!ReadEntry(zip, treepatch::kMaxManifestBytes, append, treepatch::kManifestEntry, error) ||
        !ParseTreePatchManifest(text, operations, error))
        return false;
    // `pending` lets StageAll map each data entry to its operation, and `deleted` feeds IsDeleted.
    for (size_t i = 0; i < operations.size(); ++i) {
        if (!operations[i].data.empty())
            pending[operations[i].data] = i;
        if (operations[i].kind == TreeOpKind::kDelete)
            deleted.insert(operations[i].path);
    }
    Log("manifest: " + std::to_string(operations.size()) + " operations");
    return true;
}

bool TreePatcher::IsDeleted(const std::string& path) const
{
    // The path and each ancestor are tested. For "a/b/c": end 5 gives "a/b/c", rfind from 4 gives
    // 3 and "a/b", rfind from 2 gives 1 and "a", and rfind from 0 gives npos, which stops the
    // loop.
    for (size_t end = path.size(); end != std::string::npos && end > 0; end = path.rfind('/', end - 1)) {
        if (deleted.count(path.substr(0, end)) != 0)
            return true;
    }
    return false;
}

bool TreePatcher::CheckTree(std::string& error)
{
    for (const TreeOperation& op : operations) {
        std::string leaf;
        struct stat info {};
        // Delete and patch need their target to exist now, found without following a link; a patch
        // also needs a regular file.
        if (op.kind == TreeOpKind::kDelete || op.kind == TreeOpKind::kPatch) {
            const UniqueFd parent = OpenParentAt(root.Get(), op.path, false, leaf);
            if (!parent.Valid() || fstatat(parent.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return Fail(error, "missing in the tree: " + op.path);
            if (op.kind == TreeOpKind::kPatch && !S_ISREG(info.st_mode))
                return Fail(error, "not a regular file in the tree: " + op.path);
        } else if (!IsDeleted(op.path) && !CheckFreeTarget(op, error)) {
            return false;
        }
    }
    return true;
}

// A new file or directory may be made where nothing is, below real directories only.
bool TreePatcher::CheckFreeTarget(const TreeOperation& op, std::string& error)
{
    std::string leaf;
    const UniqueFd parent = OpenParentAt(root.Get(), op.path, false, leaf);
    if (!parent.Valid())
        return errno == ENOENT || Fail(error, "path blocked in the tree: " + op.path);
    struct stat info {};
    // Any entry found, even a dangling symbolic link, makes the target taken.
    if (fstatat(parent.Get(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return Fail(error, "already exists in the tree: " + op.path);
    return true;
}

bool TreePatcher::CreateStaging(std::string& error)
{
    for (int attempt = 0; attempt < kStagingAttempts; ++attempt) {
        // IsSafeTreePath rejects first components with this prefix, so no operation can name the
        // staging directory.
        const std::string name = treepatch::kStagingPrefix + std::to_string(getpid()) + "-" +
                                 std::to_string(stagingCounter.fetch_add(1));
        if (mkdirat(root.Get(), name.c_str(), kStagingMode) == 0) {
            stagingName = name;
            staging = UniqueFd(openat(root.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!staging.Valid())
                return Fail(error, "cannot open staging directory: " + SystemError());
            return true;
        }
        // Only a name clash leads to another attempt; any other mkdirat error ends the loop.
        if (errno != EEXIST)
            break;
    }
    return Fail(error, "cannot create staging directory: " + SystemError());
}

bool TreePatcher::StageAll(wxZipInputStream& zip, std::string& error)
{
    while (true) {
        const std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry)
            break;
        const std::string name = entry->GetInternalName().utf8_string();
        const auto it = pending.find(name);
        if (it == pending.end())
            return Fail(error, "unexpected entry in patch: " + name);
        const size_t index = it->second;
        // The match is erased, so a second entry with the same name is reported as unexpected.
        pending.erase(it);
        const TreeOperation& op = operations[index];
        // Only add and patch have data entries in `pending`, so the other branch is always a
        // patch.
        const bool staged = op.kind == TreeOpKind::kAdd ? StageAdd(zip, op, index, error)
                                                        : StagePatch(zip, op, index, error);
        if (!staged)
            return false;
    }
    // GetNextEntry returns null both at the end and on a read error; the stream state tells them
    // apart.
    if (zip.GetLastError() != wxSTREAM_EOF)
        return Fail(error, "damaged patch container");
    // Every data entry named in the manifest must have been present.
    if (!pending.empty())
        return Fail(error, "missing entry in patch: " + pending.begin()->first);
    return true;
}

bool TreePatcher::StageAdd(wxZipInputStream& zip, const TreeOperation& op, size_t index, std::string& error)
{
    // The umask still applies here, because the add path never calls SetMode.
    StagedFile out(staging.Get(), StagedName(index), op.executable ? kExecutableMode : kNewFileMode);
    if (!out.IsOpen())
        return Fail(error, "cannot create a staged file for " + op.path + ": " + SystemError());
    const ByteSink sink = [&out](const uint8_t* data, size_t length) { return out.Write(data, length); };
    std::string digest;
    // An added file's bytes are limited only by the result size limit.
    if (!ReadEntry(zip, treepatch::kMaxResultBytes, sink, op.data, error))
        return false;
    if (!out.Finish(digest))
        return Fail(error, "unable to write the result of " + op.path);
    // On a mismatch the staged file stays in the staging directory, and the tree itself is
    // unchanged.
    if (!SameSha1(digest, op.sha1))
        return Fail(error, "result digest mismatch for " + op.path);
    Log("staged add " + op.path);
    return true;
}

bool TreePatcher::StagePatch(wxZipInputStream& zip, const TreeOperation& op, size_t index, std::string& error)
{
    std::vector<uint8_t> delta;
    const ByteSink append = [&delta](const uint8_t* data, size_t length) {
        delta.insert(delta.end(), data, data + length);
        return true;
    };
    // The whole delta is held in memory, up to kMaxDeltaBytes.
    if (!ReadEntry(zip, treepatch::kMaxDeltaBytes, append, op.data, error))
        return false;
    std::string leaf;
    const UniqueFd parent = OpenParentAt(root.Get(), op.path, false, leaf);
    const MappedFile old(parent.Get(), leaf);
    if (!parent.Valid() || !old.Ok())
        return Fail(error, "cannot read " + op.path + " in the tree");
    // The input is checked while the delta is applied: the staged result counts for nothing
    // until the input's digest matches, and a mismatch is the failure reported, since a delta
    // applied to the wrong input may well fail too.
    std::future<std::string> inputDigest = DigestAside(old);
    StagedFile out(staging.Get(), StagedName(index), kNewFileMode);
    // With an explicit flag the mode is 0755 or 0644; otherwise the old file's permission bits are
    // kept.
    const mode_t mode = op.executableGiven ? (op.executable ? 0755 : 0644) : old.Mode();
    std::string digest;
    const std::string failure = ApplyDeltaInto(out, mode, delta, old, op.path, digest);
    // get() also waits for the digest thread, so it has finished before `old` is unmapped on
    // return.
    if (!SameSha1(inputDigest.get(), op.from))
        return Fail(error, "input digest mismatch for " + op.path);
    if (!failure.empty())
        return Fail(error, failure);
    if (!SameSha1(digest, op.sha1))
        return Fail(error, "result digest mismatch for " + op.path);
    Log("staged patch " + op.path);
    return true;
}

bool TreePatcher::Commit(std::string& error)
{
    // Deletions first, so that a file may become a directory and the other way round.
    for (const TreeOpKind kind : {TreeOpKind::kDelete, TreeOpKind::kMkdir}) {
        // All deletions run first, then all mkdirs, each group in manifest order.
        for (size_t i = 0; i < operations.size(); ++i) {
            if (operations[i].kind == kind && !CommitOne(operations[i], i, error))
                return false;
        }
    }
    // Adds and patches run last, in manifest order; CommitOne creates any parent directories they
    // still lack.
    for (size_t i = 0; i < operations.size(); ++i) {
        const TreeOpKind kind = operations[i].kind;
        if ((kind == TreeOpKind::kAdd || kind == TreeOpKind::kPatch) && !CommitOne(operations[i], i, error))
            return false;
    }
    Log("patch applied");
    return true;
}

bool TreePatcher::CommitOne(const TreeOperation& op, size_t index, std::string& error)
{
    std::string leaf;
    // Missing parents are created for mkdir, add and patch. For a delete, a missing parent is an
    // error.
    const UniqueFd parent = OpenParentAt(root.Get(), op.path, op.kind != TreeOpKind::kDelete, leaf);
    if (!parent.Valid())
        return Fail(error, "cannot reach " + op.path + ": " + SystemError());
    switch (op.kind) {
    case TreeOpKind::kDelete:
        // RemoveTreeAt treats an already missing entry as removed.
        if (!RemoveTreeAt(parent.Get(), leaf))
            return Fail(error, "cannot delete " + op.path + ": " + SystemError());
        break;
    case TreeOpKind::kMkdir:
        // EEXIST is accepted because an earlier operation may have made the directory as a parent.
        // For example, mkdir "a/b" listed before mkdir "a" creates "a" on the way.
        if (mkdirat(parent.Get(), leaf.c_str(), kDirectoryMode) != 0 && errno != EEXIST)
            return Fail(error, "cannot create directory " + op.path + ": " + SystemError());
        break;
    case TreeOpKind::kAdd:
    case TreeOpKind::kPatch: {
        // A new file never replaces anything; a patched one replaces its input in one step.
        const bool placed = op.kind == TreeOpKind::kAdd
                                ? RenameWithoutReplacing(staging.Get(), StagedName(index).c_str(), parent.Get(),
                                                         leaf.c_str())
                                : renameat(staging.Get(), StagedName(index).c_str(), parent.Get(), leaf.c_str()) == 0;
        if (!placed)
            return Fail(error, "cannot put " + op.path + " in place: " + SystemError());
        break;
    }
    }
    Log(std::string("done ") + op.path);
    return true;
}

void TreePatcher::Log(const std::string& line) const
{
    if (log) {
        // Each line is flushed at once, so the log shows progress even if the process stops
        // partway.
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
    }
}
