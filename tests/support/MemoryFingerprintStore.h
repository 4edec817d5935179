// SPDX-License-Identifier: MIT
// Accepted fingerprints kept in memory for one test; `writable` false makes every write fail,
// as a settings file that cannot be written does.
#pragma once

#include "net/FingerprintStore.h"

#include <map>
#include <string>

class MemoryFingerprintStore : public FingerprintStore {
public:
    wxString Read(const wxString& server) const override
    {
        const auto found = stored.find(server);
        return found != stored.end() ? found->second : wxString();
    }
    bool Write(const wxString& server, const wxString& fingerprints) override
    {
        if (!writable)
            return false;
        stored[server] = fingerprints;
        return true;
    }
    std::string Text(const std::string& server) const { return Read(wxString::FromUTF8(server)).utf8_string(); }

    std::map<wxString, wxString> stored;
    bool writable = true;
};
