// SPDX-License-Identifier: MIT
// What the server hands out: the configuration document (served byte for byte, so a test can
// serve a broken one) and the package files below packages/.
#pragma once

#include "ServerOptions.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace devserver {

class ServerContent {
public:
    // Reads DIR/config.json; a missing document leaves GET KW-CONFIG answering -4xx.
    [[nodiscard]] bool Load(const std::string& directory, std::string& error);
    bool HasDocument() const { return hasDocument_; }
    const std::string& Document() const { return document_; }
    // The document as sent under ZJSON.
    std::string CompressedDocument(Compression compression) const;
    // The document on one line, for a +203 status.
    std::string DocumentOnOneLine() const;
    // Opens a package by its bare file name; names with a path, "..", or a leading dot are
    // refused so a client cannot read outside packages/.
    [[nodiscard]] bool OpenPackage(const std::string& name, std::ifstream& file, uint64_t& size,
                                   std::string& error) const;

private:
    std::string packagesDir_;
    std::string document_;
    bool hasDocument_ = false;
};

bool IsSafePackageName(const std::string& name);

}  // namespace devserver
