// SPDX-License-Identifier: MIT
// Connecting to one of several addresses, of either family: attempts run in parallel, a new one
// starts after each second without news (or at once when a refusal leaves nothing pending),
// and the first attempt that succeeds wins.
#pragma once

#include "net/AddressEntry.h"

#include <wx/string.h>

#include <span>

class TransportOwner;

class ParallelConnect {
public:
    static constexpr unsigned kMaxParallelAttempts = 64;
    static constexpr int kPollSeconds = 1;

    // `description` ("host:port") names the target in messages; failures go to `owner`.
    ParallelConnect(const wxString& description, std::span<const AddressEntry> entries, TransportOwner& owner);

    // The connected, non-blocking socket; -1 with the failure reported to the owner (nothing
    // is reported when the owner's run was cancelled).
    [[nodiscard]] int Run();

private:
    wxString description;
    std::span<const AddressEntry> entries;
    TransportOwner& owner;
};
