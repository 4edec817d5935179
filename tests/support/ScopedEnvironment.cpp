// SPDX-License-Identifier: MIT
#include "support/ScopedEnvironment.h"

#include <algorithm>
#include <cstdlib>

namespace {

void Apply(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::initializer_list<Change> changes)
{
    for (const auto& [name, value] : changes)
        Set(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    // Each name gets back the value it had before its first change, or is unset if it had none.
    for (auto change = saved_.rbegin(); change != saved_.rend(); ++change)
        Apply(change->first, change->second);
}

void ScopedEnvironment::Set(const std::string& name, const std::optional<std::string>& value)
{
    // Only a name's first change records the old value. Set("A","1") then Set("A","2") still
    // restores A as it was before both.
    const bool known = std::any_of(saved_.begin(), saved_.end(), [&](const Change& c) { return c.first == name; });
    if (!known) {
        // The value is copied before Apply, which may change or remove it.
        const char* current = std::getenv(name.c_str());
        saved_.emplace_back(name, current != nullptr ? std::optional<std::string>(current) : std::nullopt);
    }
    Apply(name, value);
}
