// SPDX-License-Identifier: MIT
#include "engines/ChildEnvironment.h"

#include "base/Log.h"

#include <wx/intl.h>

namespace {

bool CanBeSet(const wxString& name, const wxString& value)
{
    // An environment entry is "name=value" ended by NUL. The name must therefore be non-empty with
    // no "=" or NUL, and the value must have no NUL.
    return !name.empty() && name.find('=') == wxString::npos && name.find(wxUniChar(0)) == wxString::npos &&
           value.find(wxUniChar(0)) == wxString::npos;
}

}  // namespace

bool BuildChildEnvironment(const TextMap& entries, wxEnvVariableHashMap& environment, wxString& error)
{
    environment.clear();
    // The child starts from the agent's own environment; entries then add variables or replace
    // ones of the same name.
    wxGetEnvMap(&environment);
    bool complete = true;
    for (const auto& [name, value] : entries) {
        LogPrintfWide("%s = '%s'\n", name, value);
        if (!CanBeSet(name, value)) {
            error = wxString::Format(_("Unable to set %s environment variable"), name);
            LogLine(error);
            complete = false;
            // A bad entry is skipped, but the loop goes on: every bad name is logged, `error`
            // keeps the last one, and the result is false.
            continue;
        }
        environment[name] = value;
    }
    return complete;
}
