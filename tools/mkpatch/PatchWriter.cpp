// SPDX-License-Identifier: MIT
#include "PatchWriter.h"

#include "platform/binarypatch/Sha1Digest.h"
#include "platform/binarypatch/TreePatchFormat.h"

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <utility>

extern char** environ;

namespace {

// Files are read in 256 KiB pieces, both for hashing and for copying into the archive.
constexpr size_t kReadChunkBytes = 256 * 1024;

// True when an ancestor directory of `path` is gone from the new tree (and so deleted whole).
bool StartsBelowDeleted(const std::string& path, const TreeListing& newTree)
{
    // Each proper prefix ending before a '/' is checked. For "a/b/c", "a" and then "a/b" are
    // looked up. The result is true as soon as one is missing from the new tree or is a file
    // there.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const auto inNew = newTree.find(path.substr(0, slash));
        if (inNew == newTree.end() || !inNew->second.directory)
            return true;
    }
    return false;
}

// posix_spawnp finds bsdiff through PATH. A start failure, an abnormal exit or a non-zero status
// all count as failure.
bool RunBsdiff(const std::string& oldFile, const std::string& newFile, const std::string& deltaFile,
               std::string& error)
{
    std::vector<std::string> arguments{"bsdiff", oldFile, newFile, deltaFile};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "bsdiff", nullptr, nullptr, argv.data(), environ) != 0) {
        error = "cannot start bsdiff";
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "bsdiff failed on " + newFile;
        return false;
    }
    return true;
}

// The last read comes back short and sets eof. A read error, or a file that never opened, leaves
// the loop without eof and so gives false.
bool CopyFileInto(const std::string& path, wxOutputStream& out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(kReadChunkBytes);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<size_t>(in.gcount());
        if (got > 0 && out.Write(buffer.data(), got).LastWrite() != got)
            return false;
    }
    return in.eof();
}

}  // namespace

// The final short read adds its remaining gcount bytes, and a zero count adds nothing. Returning
// empty on any failure is what PlanFile treats as "cannot read".
std::string FileSha1(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    Sha1Digest digest;
    std::vector<char> buffer(kReadChunkBytes);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        digest.Update(buffer.data(), static_cast<size_t>(in.gcount()));
    }
    return in.eof() ? digest.HexFinal() : std::string();
}

PatchWriter::PatchWriter(std::string oldRoot, std::string newRoot, std::string workDir)
    : oldRoot_(std::move(oldRoot)), newRoot_(std::move(newRoot)), workDir_(std::move(workDir))
{
}

// Deletions are planned first, so a path that changed kind is removed before it is made again. The
// map is sorted, and a path sorts before every path extending it, so a directory's mkdir comes
// before anything inside it.
bool PatchWriter::Plan(const TreeListing& oldTree, const TreeListing& newTree, std::string& error)
{
    PlanDeletions(oldTree, newTree);
    for (const auto& [path, item] : newTree) {
        const auto old = oldTree.find(path);
        const bool sameKind = old != oldTree.end() && old->second.directory == item.directory;
        if (item.directory) {
            if (!sameKind)
                operations_.push_back({{treepatch::kKeyOp, treepatch::kOpMkdir}, {treepatch::kKeyPath, path}});
        } else if (!PlanFile(path, item, oldTree, error)) {
            return false;
        }
    }
    return true;
}

// Only the topmost path of a removed subtree is deleted; the rest goes with it.
void PatchWriter::PlanDeletions(const TreeListing& oldTree, const TreeListing& newTree)
{
    for (const auto& [path, item] : oldTree) {
        const auto now = newTree.find(path);
        if (now != newTree.end() && now->second.directory == item.directory)
            continue;
        if (StartsBelowDeleted(path, newTree))
            continue;
        operations_.push_back({{treepatch::kKeyOp, treepatch::kOpDelete}, {treepatch::kKeyPath, path}});
    }
}

// A file is skipped only when both content and executable bit are unchanged. A changed bit alone
// still makes a patch. A path that was a directory before counts as having no old file, so it is
// added whole.
bool PatchWriter::PlanFile(const std::string& path, const TreeItem& item, const TreeListing& oldTree,
                           std::string& error)
{
    const std::string newFile = newRoot_ + "/" + path;
    const std::string digest = FileSha1(newFile);
    if (digest.empty()) {
        error = "cannot read " + newFile;
        return false;
    }
    const auto old = oldTree.find(path);
    const bool hasOld = old != oldTree.end() && !old->second.directory;
    nlohmann::json op = {{treepatch::kKeyPath, path}, {treepatch::kKeySha1, digest}};
    if (hasOld) {
        const std::string oldFile = oldRoot_ + "/" + path;
        const std::string from = FileSha1(oldFile);
        if (from == digest && old->second.executable == item.executable)
            return true;
        // The name is taken before push_back, so "data/N" and the delta file workDir/N both use
        // the same N, the entry's index in data_.
        const std::string name = NextDataName();
        const std::string delta = workDir_ + "/" + std::to_string(data_.size());
        if (!RunBsdiff(oldFile, newFile, delta, error))
            return false;
        op[treepatch::kKeyOp] = treepatch::kOpPatch;
        op[treepatch::kKeyFrom] = from;
        op[treepatch::kKeyData] = name;
        data_.push_back({name, delta, false});
    } else {
        const std::string name = NextDataName();
        op[treepatch::kKeyOp] = treepatch::kOpAdd;
        op[treepatch::kKeyData] = name;
        data_.push_back({name, newFile, true});
    }
    op[treepatch::kKeyExecutable] = item.executable;
    operations_.push_back(std::move(op));
    return true;
}

std::string PatchWriter::NextDataName()
{
    return "data/" + std::to_string(data_.size());
}

// The manifest is the archive's first entry. Data entries follow in data_ order, each under the
// name the operations refer to.
bool PatchWriter::Write(const std::string& outPath, std::string& error) const
{
    const nlohmann::json manifest = {{treepatch::kKeyFormat, treepatch::kFormatName},
                                     {treepatch::kKeyVersion, treepatch::kFormatVersion},
                                     {treepatch::kKeyOperations, operations_}};
    const std::string text = manifest.dump(1);
    wxFFileOutputStream file(wxString::FromUTF8(outPath));
    wxZipOutputStream zip(file);
    bool ok = file.IsOk() && zip.PutNextEntry(treepatch::kManifestEntry) &&
              zip.Write(text.data(), text.size()).LastWrite() == text.size();
    for (const DataEntry& entry : data_) {
        if (!ok)
            break;
        // Deltas are bzip2 streams already; deflating them again only costs time.
        zip.SetLevel(entry.compress ? 6 : 0);
        ok = zip.PutNextEntry(entry.name) && CopyFileInto(entry.sourcePath, zip);
    }
    // Each Close runs even after an earlier failure, and the zip is closed before the file it
    // writes into.
    ok = zip.Close() && ok;
    ok = file.Close() && ok;
    if (!ok)
        error = "cannot write " + outPath;
    return ok;
}
