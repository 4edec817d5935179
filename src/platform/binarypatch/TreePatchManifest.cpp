// SPDX-License-Identifier: MIT
#include "platform/binarypatch/TreePatchManifest.h"

#include "platform/binarypatch/Sha1Digest.h"
#include "platform/binarypatch/TreePatchFormat.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>

using Json = nlohmann::json;

namespace {

bool Fail(std::string& error, const std::string& text)
{
    error = text;
    return false;
}

// A missing key and a value that is not a string are treated alike; callers give their own error
// text for either.
bool ReadString(const Json& object, const char* key, std::string& out)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

bool ReadKind(const std::string& name, TreeOpKind& kind)
{
    static const std::map<std::string, TreeOpKind> kKinds = {{treepatch::kOpDelete, TreeOpKind::kDelete},
                                                             {treepatch::kOpMkdir, TreeOpKind::kMkdir},
                                                             {treepatch::kOpAdd, TreeOpKind::kAdd},
                                                             {treepatch::kOpPatch, TreeOpKind::kPatch}};
    const auto it = kKinds.find(name);
    if (it == kKinds.end())
        return false;
    kind = it->second;
    return true;
}

bool ReadDataMembers(const Json& object, TreeOperation& op, std::string& error)
{
    // The data name may not be the manifest's own name, so the manifest entry can never be taken
    // as an operation's data.
    if (!ReadString(object, treepatch::kKeyData, op.data) || op.data.empty() || op.data == treepatch::kManifestEntry)
        return Fail(error, "operation on " + op.path + " has no valid data entry");
    if (!ReadString(object, treepatch::kKeySha1, op.sha1) || !IsSha1Text(op.sha1))
        return Fail(error, "operation on " + op.path + " has no valid result digest");
    // Only a patch needs an input digest; for an add, `from` stays empty.
    if (op.kind == TreeOpKind::kPatch && (!ReadString(object, treepatch::kKeyFrom, op.from) || !IsSha1Text(op.from)))
        return Fail(error, "patch of " + op.path + " has no valid input digest");
    // The flag is optional. When it is absent, executableGiven stays false, which StagePatch reads
    // as keeping the old file's mode.
    const auto executable = object.find(treepatch::kKeyExecutable);
    if (executable != object.end()) {
        if (!executable->is_boolean())
            return Fail(error, "operation on " + op.path + " has an invalid executable flag");
        op.executableGiven = true;
        op.executable = executable->get<bool>();
    }
    return true;
}

bool ReadOperation(const Json& object, TreeOperation& op, std::string& error)
{
    std::string kind;
    // Any name other than the four known operations is rejected here.
    if (!object.is_object() || !ReadString(object, treepatch::kKeyOp, kind) || !ReadKind(kind, op.kind))
        return Fail(error, "unknown operation in manifest");
    if (!ReadString(object, treepatch::kKeyPath, op.path) || !IsSafeTreePath(op.path))
        return Fail(error, "unsafe path in manifest");
    // Delete and mkdir need only op and path; any other members they carry are ignored.
    if (op.kind == TreeOpKind::kAdd || op.kind == TreeOpKind::kPatch)
        return ReadDataMembers(object, op, error);
    return true;
}

// The proper ancestors of a path: "a/b/c" gives "a" and "a/b".
std::vector<std::string> Ancestors(const std::string& path)
{
    std::vector<std::string> result;
    // For "a/b/c", the slash at 1 gives "a" and the slash at 3 gives "a/b". The last component is
    // never included, and a path without a slash gives nothing.
    for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
        result.push_back(path.substr(0, slash));
    return result;
}

// A path may be deleted once and written once (a file that becomes a directory or the other way
// round); writes happen after every deletion.
class OperationSet {
public:
    bool Add(const TreeOperation& op, std::string& error)
    {
        // Deletions and writes use separate sets, so a path may be deleted once and then made once
        // by mkdir, add or patch. Two deletions, or two writes, of the same path fail.
        std::set<std::string>& paths = op.kind == TreeOpKind::kDelete ? deleted : written;
        if (!paths.insert(op.path).second)
            return Fail(error, "path named twice in manifest: " + op.path);
        // Only add and patch have data, so only their entry names are checked for reuse.
        if (!op.data.empty() && !data.insert(op.data).second)
            return Fail(error, "data entry named twice in manifest: " + op.data);
        // `files` holds the paths that are regular files after the patch. Mkdir paths are written
        // but not files.
        if (op.kind == TreeOpKind::kAdd || op.kind == TreeOpKind::kPatch)
            files.insert(op.path);
        return true;
    }

    // Run once every operation is known.
    bool CheckNesting(const std::vector<TreeOperation>& operations, std::string& error) const
    {
        for (const TreeOperation& op : operations) {
            // Commit runs deletions first, so a patch of the same path would find its input gone.
            if (op.kind == TreeOpKind::kPatch && deleted.count(op.path) != 0)
                return Fail(error, "patch of a deleted path in manifest: " + op.path);
            for (const std::string& ancestor : Ancestors(op.path)) {
                // Nothing can be placed below a path that becomes a regular file.
                if (files.count(ancestor) != 0)
                    return Fail(error, "path below a file in manifest: " + op.path);
                // A delete or patch below a deleted directory would act on something already
                // removed. Mkdir and add below it are allowed, because writes run after every
                // deletion.
                if (deleted.count(ancestor) != 0 && (op.kind == TreeOpKind::kDelete || op.kind == TreeOpKind::kPatch))
                    return Fail(error, "path below a deleted directory in manifest: " + op.path);
                // Deletions run before any write, so a deletion below a written path would act on
                // the tree as it was before that path is made.
                if (op.kind == TreeOpKind::kDelete && written.count(ancestor) != 0)
                    return Fail(error, "deletion below a written path in manifest: " + op.path);
            }
        }
        return true;
    }

private:
    std::set<std::string> deleted;
    std::set<std::string> written;
    std::set<std::string> data;
    std::set<std::string> files;
};

}  // namespace

bool IsSafeTreePath(const std::string& path)
{
    // The NUL check matters because the path is passed to system calls as a C string, which would
    // end at the NUL.
    if (path.empty() || path.size() > treepatch::kMaxPathBytes || path.find('\0') != std::string::npos)
        return false;
    // sizeof minus one is the prefix length without its terminator. The comparison starts at
    // position 0, so only a first component with the prefix is rejected; a deeper component with
    // it passes.
    if (path.compare(0, sizeof treepatch::kStagingPrefix - 1, treepatch::kStagingPrefix) == 0)
        return false;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        // A leading, trailing or doubled slash produces an empty component, so "/a", "a/" and
        // "a//b" are all rejected.
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool ParseTreePatchManifest(const std::string& text, std::vector<TreeOperation>& operations, std::string& error)
{
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return Fail(error, "the manifest is not valid JSON");
    std::string format;
    const auto version = root.find(treepatch::kKeyVersion);
    // The version must be an integer equal to the format version; a floating value such as 1.0
    // fails is_number_integer.
    if (!ReadString(root, treepatch::kKeyFormat, format) || format != treepatch::kFormatName ||
        version == root.end() || !version->is_number_integer() || version->get<int64_t>() != treepatch::kFormatVersion)
        return Fail(error, "unknown tree patch format");
    const auto list = root.find(treepatch::kKeyOperations);
    // The operation count is limited before any operation is read.
    if (list == root.end() || !list->is_array() || list->size() > treepatch::kMaxOperations)
        return Fail(error, "the manifest has no valid operation list");
    OperationSet seen;
    operations.clear();
    for (const Json& item : *list) {
        TreeOperation op;
        // Operations are read in list order and the first bad one ends parsing with its error.
        // `operations` then holds only those read before it.
        if (!ReadOperation(item, op, error) || !seen.Add(op, error))
            return false;
        operations.push_back(std::move(op));
    }
    // Nesting is checked only at the end, because an operation may conflict with one listed after
    // it.
    return seen.CheckNesting(operations, error);
}
