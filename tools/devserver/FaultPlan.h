// SPDX-License-Identifier: MIT
// Faults the server injects on request, each tied to the command lines that match a pattern.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace devserver {

// What happens to one reply.
struct ReplyFaults {
    std::optional<size_t> closeAfter;  // end the connection after this many reply bytes
    bool abrupt = false;               // ...without a TLS close_notify
    int stallMs = 0;                   // wait before the first reply byte
    int trickleMs = 0;                 // send one byte at a time with this pause between them
    std::optional<std::string> rawStatus;  // sent in place of the final status line
    bool wrongDigest = false;          // declare a digest that does not match the bytes
};

class FaultPlan {
public:
    // "PATTERN=KIND[:ARG]", PATTERN a shell wildcard matched against the whole command line
    // (it cannot contain "="). Kinds: close-after:N, cut-after:N, stall:MS, trickle:MS,
    // raw:LINE, wrong-digest.
    [[nodiscard]] bool Add(const std::string& text, std::string& error);
    ReplyFaults ForCommand(const std::string& line) const;
    bool Empty() const { return rules_.empty(); }

private:
    struct Rule {
        std::string pattern;
        std::string kind;
        std::string argument;
        long number = 0;
    };
    static void Apply(const Rule& rule, ReplyFaults& faults);
    std::vector<Rule> rules_;
};

}  // namespace devserver
