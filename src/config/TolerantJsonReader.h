// SPDX-License-Identifier: MIT
// A JSON reader that forgives what hand-edited configuration documents often contain: comments
// in both styles, the literals true, false and null in any letter case, closing brackets missing
// at the end of the text, and strings split over lines (a line end inside a string, or string
// literals written one after the other). Those count as warnings; anything else is an error.
//
// The reader keeps its own stack instead of recursing, never nests deeper than kMaxDepth and
// looks at every input byte a bounded number of times, so hostile input costs time and memory in
// proportion to its size only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TolerantJsonReader {
public:
    // Reading stops once this many errors have been found.
    static constexpr int kMaxErrors = 30;
    // Deeper nesting is an error. The limit also bounds every later recursive walk of the value
    // (copies, comparisons, serialisation).
    static constexpr size_t kMaxDepth = 512;
    // A longer string (key or value, after unescaping) is an error.
    static constexpr size_t kMaxStringBytes = size_t{64} << 20;
    // Messages beyond this many are counted but not kept.
    static constexpr size_t kMaxMessages = 40;

    // Reads `text` (UTF-8) into `root` and returns the number of errors; `root` is only
    // meaningful when that number is 0.
    [[nodiscard]] int Parse(std::string_view text, nlohmann::ordered_json& root);

    int ErrorCount() const { return errors; }
    int WarningCount() const { return warnings; }
    // "line N: error: ..." and "line N: warning: ..." in the order found.
    const std::vector<std::string>& Messages() const { return messages; }

private:
    int errors = 0;
    int warnings = 0;
    std::vector<std::string> messages;
};
