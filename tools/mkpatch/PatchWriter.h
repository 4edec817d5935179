// SPDX-License-Identifier: MIT
// Plans the operations that turn one tree into another and writes them as a tree patch.
#pragma once

#include "TreeListing.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class PatchWriter {
public:
    // Deltas made by bsdiff go to `workDir` until the patch is written.
    PatchWriter(std::string oldRoot, std::string newRoot, std::string workDir);

    [[nodiscard]] bool Plan(const TreeListing& oldTree, const TreeListing& newTree, std::string& error);
    [[nodiscard]] bool Write(const std::string& outPath, std::string& error) const;
    size_t OperationCount() const { return operations_.size(); }

private:
    struct DataEntry {
        std::string name;
        std::string sourcePath;
        bool compress = false;
    };

    void PlanDeletions(const TreeListing& oldTree, const TreeListing& newTree);
    bool PlanFile(const std::string& path, const TreeItem& item, const TreeListing& oldTree, std::string& error);
    std::string NextDataName();

    std::string oldRoot_;
    std::string newRoot_;
    std::string workDir_;
    nlohmann::json operations_ = nlohmann::json::array();
    std::vector<DataEntry> data_;
};

// SHA-1 of a whole file, lower-case hex; empty when it cannot be read.
std::string FileSha1(const std::string& path);
