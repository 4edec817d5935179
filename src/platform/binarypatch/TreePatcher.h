// SPDX-License-Identifier: MIT
// One application of a tree patch: read and check the manifest, check the tree against it,
// build every result in a staging directory inside the tree (checking input and result
// digests), and only then delete, create and rename into place.
#pragma once

#include "platform/binarypatch/TreeDirectory.h"
#include "platform/binarypatch/TreePatchManifest.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class wxZipInputStream;

class TreePatcher {
public:
    explicit TreePatcher(FILE* logFile) : log(logFile) {}
    ~TreePatcher();
    TreePatcher(const TreePatcher&) = delete;
    TreePatcher& operator=(const TreePatcher&) = delete;

    [[nodiscard]] bool Apply(const std::string& treeDir, const std::string& patchPath, std::string& error);

private:
    bool ReadManifest(wxZipInputStream& zip, std::string& error);
    bool CheckTree(std::string& error);
    bool CheckFreeTarget(const TreeOperation& op, std::string& error);
    bool CreateStaging(std::string& error);
    bool StageAll(wxZipInputStream& zip, std::string& error);
    bool StageAdd(wxZipInputStream& zip, const TreeOperation& op, size_t index, std::string& error);
    bool StagePatch(wxZipInputStream& zip, const TreeOperation& op, size_t index, std::string& error);
    bool Commit(std::string& error);
    bool CommitOne(const TreeOperation& op, size_t index, std::string& error);
    bool IsDeleted(const std::string& path) const;
    void Log(const std::string& line) const;

    FILE* log;
    UniqueFd root;
    UniqueFd staging;
    std::string stagingName;
    std::vector<TreeOperation> operations;
    // Data entry name to operation index, for the operations still waiting for their data.
    std::map<std::string, size_t> pending;
    std::set<std::string> deleted;
};
