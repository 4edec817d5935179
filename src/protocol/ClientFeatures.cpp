// SPDX-License-Identifier: MIT
#include "protocol/ClientFeatures.h"

// Comes from the build's CORVANE_VERSION definition.
const char kAgentVersion[] = CORVANE_VERSION;
const char kAgentCapabilities[] = "TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,TN-MULTIWORKER,TN-FILESUBSTITUTION";

// For osVersion "LINUX-6.1", 64-bit, language "fr_FR" and no hardware address the result is
// "PLATFORM-LINUX-6.1,ARCH-64,LANG-fr_FR,VERSION-" + the version +
// ",TN-CONFIG,…,TN-FILESUBSTITUTION".
wxString BuildClientFeatures(const ClientFeatureInputs& inputs)
{
    wxString features = "PLATFORM-" + inputs.osVersion;
    features += inputs.os64Bit ? ",ARCH-64" : ",ARCH-32";
    if (!inputs.language.empty())
        features += ",LANG-" + inputs.language;
    features += wxString(",VERSION-") + kAgentVersion;
    features += wxString(",") + kAgentCapabilities;
    if (!inputs.hardwareAddress.empty())
        features += ",HWADDR-" + inputs.hardwareAddress;
    return features;
}
