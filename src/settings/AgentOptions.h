// SPDX-License-Identifier: MIT
// What the agent was told to do at start: the command line, then the DefaultOptions setting,
// then the positional URL argument all end in one AgentOptions record.
#pragma once

#include "base/SensitiveValue.h"

#include <wx/string.h>

#include <cstdint>

struct AgentOptions {
    wxString open;        // session (configuration ID) to open
    wxString profile;
    wxString server;
    wxString user;
    SensitiveValue password;
    wxString link;
    wxString imagePack;
    wxString proxy;
    wxString service;     // Kerberos service
    wxString openUrl;
    wxString locale;
    wxString browserHook;
    int32_t sound = 0;    // +1 sound, -1 no-sound, 0 not given
    bool onlyConnect = false;
    bool offline = false;
    // The server or the Kerberos service is a link's: anyone can send a link, so neither
    // may decide alone where the user's Kerberos ticket goes.
    bool serverFromLink = false;
    bool serviceFromLink = false;
};

// Applies one named value or switch. Names are the long option names plus those accepted only
// in option strings ("url", "link", "image-pack", "sound", "no-sound", "exchange-zone"); any
// other name is logged and ignored. Names that belong to the run-time paths ("config",
// "temp-dir", "shared-dir", "cache-dir", "portable", "debug") go to AgentPaths.
void SetOption(AgentOptions& options, const wxString& name, const wxString& value);
void SetSwitch(AgentOptions& options, const wxString& name);

// "%XX" becomes the byte XX; the bytes are read as UTF-8 when they form it, else as ISO-8859-1.
// Anything else, including "+" and a "%" without two hexadecimal digits, stays as it is.
wxString PercentDecode(const wxString& text);

// Where an option string comes from: a link may carry connection options only, never one that
// chooses the files and directories the agent reads and writes.
enum class OptionSource { kSettings, kLink };

// Items split at `separator` (";" for DefaultOptions, "&" for a URL query): "name=value" sets
// an option, a lone name a switch; empty items do nothing.
void ApplyOptionString(AgentOptions& options, const wxString& text, wxUniChar separator,
                       OptionSource source = OptionSource::kSettings);


// The positional argument: a URL to open, a local file, or a URL of another scheme whose
// server, user information and query carry options.
void ApplyUrlArgument(AgentOptions& options, const wxString& argument);
