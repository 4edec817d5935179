// SPDX-License-Identifier: MIT
// Reader of BSDIFF40 deltas: a 32-byte header ("BSDIFF40", control length, diff length, new
// size) followed by three bzip2 streams (control triples, diff bytes, extra bytes). Every
// control value is checked against the old and new sizes before it is used, so a hostile delta
// can neither read outside the old file nor write past the declared new size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Receives the new file in order; answers false to stop with a write error.
using ByteSink = std::function<bool(const uint8_t* data, size_t length)>;

// Applies `delta` to `old`; the new file goes to `sink`. On failure `error` says why.
[[nodiscard]] bool ApplyBsdiff40(const uint8_t* delta, size_t deltaSize, const uint8_t* old, size_t oldSize,
                                 uint64_t maxNewSize, const ByteSink& sink, std::string& error);
