// SPDX-License-Identifier: MIT
#include "FaultPlan.h"

#include <fnmatch.h>

#include <array>
#include <charconv>
#include <cstdint>

namespace devserver {

namespace {

// `numeric` means the argument must parse as a number. `needsArgument` says whether ":ARG" must be
// present.
struct KindRule {
    const char* kind;
    bool numeric;
    bool needsArgument;
};

constexpr std::array kKinds = {
    KindRule{"close-after", true, true}, KindRule{"cut-after", true, true}, KindRule{"stall", true, true},
    KindRule{"trickle", true, true},     KindRule{"raw", false, true},      KindRule{"wrong-digest", false, false},
};

// An exact match on the kind name; null for an unknown kind.
const KindRule* FindKind(const std::string& kind)
{
    for (const KindRule& rule : kKinds)
        if (kind == rule.kind)
            return &rule;
    return nullptr;
}

}  // namespace

bool FaultPlan::Add(const std::string& text, std::string& error)
{
    // Only the first '=' splits, so the pattern cannot hold one but the argument can, as in
    // "AUTH*=raw:X=Y".
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        error = "fault '" + text + "' needs the form PATTERN=KIND[:ARG]";
        return false;
    }
    Rule rule;
    rule.pattern = text.substr(0, equals);
    const std::string what = text.substr(equals + 1);
    // Only the first colon splits, so a raw line may hold more colons.
    const size_t colon = what.find(':');
    rule.kind = what.substr(0, colon);
    if (colon != std::string::npos)
        rule.argument = what.substr(colon + 1);
    const KindRule* kind = FindKind(rule.kind);
    if (!kind) {
        error = "unknown fault kind '" + rule.kind + "'";
        return false;
    }
    // Whether an argument is present must match the kind: "stall" and "wrong-digest:1" are errors.
    // "stall:" counts as having an argument and then fails the number check.
    if (kind->needsArgument != (colon != std::string::npos)) {
        error = "fault '" + rule.kind + (kind->needsArgument ? "' needs an argument" : "' takes no argument");
        return false;
    }
    if (kind->numeric) {
        const char* end = rule.argument.data() + rule.argument.size();
        const auto [ptr, ec] = std::from_chars(rule.argument.data(), end, rule.number);
        // The whole argument must be a decimal from 0 to INT32_MAX, so the int casts in Apply keep
        // the value: "stall:250ms" fails at `ptr`.
        if (ec != std::errc() || ptr != end || rule.number < 0 || rule.number > INT32_MAX) {
            error = "fault '" + rule.kind + "' needs a number, not '" + rule.argument + "'";
            return false;
        }
    }
    rules_.push_back(std::move(rule));
    return true;
}

ReplyFaults FaultPlan::ForCommand(const std::string& line) const
{
    ReplyFaults faults;
    // Every matching rule applies, in the order added. With fnmatch flags 0, '*' also matches
    // spaces and slashes, and a later rule of the same kind overrides an earlier one.
    for (const Rule& rule : rules_)
        if (fnmatch(rule.pattern.c_str(), line.c_str(), 0) == 0)
            Apply(rule, faults);
    return faults;
}

void FaultPlan::Apply(const Rule& rule, ReplyFaults& faults)
{
    // close-after and cut-after share closeAfter, so whichever matched last sets both the count
    // and `abrupt`.
    if (rule.kind == "close-after" || rule.kind == "cut-after") {
        faults.closeAfter = static_cast<size_t>(rule.number);
        faults.abrupt = rule.kind == "cut-after";
    } else if (rule.kind == "stall") {
        faults.stallMs = static_cast<int>(rule.number);
    } else if (rule.kind == "trickle") {
        faults.trickleMs = static_cast<int>(rule.number);
    } else if (rule.kind == "raw") {
        faults.rawStatus = rule.argument;
    } else if (rule.kind == "wrong-digest") {
        faults.wrongDigest = true;
    }
}

}  // namespace devserver
