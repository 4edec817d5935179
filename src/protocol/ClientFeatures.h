// SPDX-License-Identifier: MIT
// The feature string the agent announces with FEAT: what it runs on and what it can do.
#pragma once

#include <wx/string.h>

struct ClientFeatureInputs {
    wxString osVersion;  // e.g. "LINUX-6.1"
    bool os64Bit = true;
    wxString language;  // canonical name such as "fr_FR"; empty leaves the piece out
    wxString hardwareAddress;  // empty leaves the piece out
};

extern const char kAgentVersion[];
extern const char kAgentCapabilities[];

// "PLATFORM-…,ARCH-…[,LANG-…],VERSION-…,<capabilities>[,HWADDR-…]" without spaces.
wxString BuildClientFeatures(const ClientFeatureInputs& inputs);
