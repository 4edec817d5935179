// SPDX-License-Identifier: MIT
// Option strings and URL arguments as they arrive from DefaultOptions, a URL query or the
// command line: any bytes, never a crash.
#include "settings/AgentOptions.h"
#include "settings/AgentPaths.h"

#include <wx/init.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size == 0)
        return 0;
    AgentPaths::Get().ResetForTests("/nonexistent/program");
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data + 1), size - 1);
    AgentOptions options;
    switch (data[0] % 3) {
    case 0: ApplyOptionString(options, text, ';'); break;
    case 1: ApplyOptionString(options, text, '&'); break;
    default: ApplyUrlArgument(options, text); break;
    }
    return 0;
}
