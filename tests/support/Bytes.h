// SPDX-License-Identifier: MIT
// What tests compute over bytes they received, with the libraries directly rather than the
// agent's own code, so a fault there cannot hide itself.
#pragma once

#include <string>

// Lower-case hexadecimal SHA-1 of `bytes`.
std::string Sha1Hex(const std::string& bytes);
// The bytes of zlib or gzip data; "(not compressed)" when `bytes` are neither.
std::string Inflate(const std::string& bytes);
