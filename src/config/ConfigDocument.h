// SPDX-License-Identifier: MIT
// The configuration document as the server sends it: UTF-8 JSON, possibly gzip- or
// zlib-compressed, with an object at its root.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

// A document (after decompression) larger than this is refused; it bounds what a small
// compressed document can inflate to.
constexpr size_t kMaxDocumentBytes = size_t{256} << 20;
// Only a document longer than this is looked at as possibly compressed.
constexpr size_t kCompressedDocumentMinBytes = 4;

// True when the document starts with the gzip (1F 8B) or zlib (78 9C) mark.
bool IsCompressedDocument(const void* bytes, size_t size);

// Decompresses a gzip or zlib document whole; false on damaged, truncated or oversized data.
[[nodiscard]] bool InflateDocument(const void* bytes, size_t size, std::string& text);

// Reads a document (compressed or not) with the tolerant reader. False, with the reasons
// logged, when anything but a warning was found or the root is not an object.
[[nodiscard]] bool ReadConfigDocument(const void* bytes, size_t size, nlohmann::ordered_json& root);
