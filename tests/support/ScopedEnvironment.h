// SPDX-License-Identifier: MIT
// Environment variables changed for one test and put back as they were when the object goes,
// also when a failed assertion ends the test early.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment {
public:
    using Change = std::pair<std::string, std::optional<std::string>>;

    ScopedEnvironment() = default;
    // Each name set to its value; no value removes the variable.
    ScopedEnvironment(std::initializer_list<Change> changes);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& name, const std::optional<std::string>& value);
    void Remove(const std::string& name) { Set(name, std::nullopt); }

private:
    // The value before the first change of each name, in the order of the changes.
    std::vector<Change> saved_;
};

// Runs `restore` when the scope ends: process-wide state a test changes comes back whatever
// way the test ends.
template <typename Restore>
class ScopeExit {
public:
    explicit ScopeExit(Restore restore) : restore_(std::move(restore)) {}
    ~ScopeExit() { restore_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Restore restore_;
};
