// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include "base/SecretText.h"
#include "settings/AgentOptions.h"

#include <wx/cmdline.h>
#include <wx/intl.h>

namespace {

// Decides which function takes notice of an entry. ApplyCommandLine applies only kWindowed entries
// and IsWindowlessOption matches only kWindowlessCommand ones. kWindowlessModifier entries such as
// "strict" and "config-file" are read by name by the windowless commands.
enum Use {
    kWindowed,            // an option of the agent's ordinary start
    kWindowlessCommand,   // runs without a window, then the agent exits
    kWindowlessModifier,  // changes what a windowless command does
};

// One row of the table, used both to describe the parser and to apply what it found. Every
// kWindowed row has a short name, since ApplyCommandLine looks entries up by short name; the
// windowless rows have none.
struct CommandLineEntry {
    wxCmdLineEntryType kind;
    const char* shortName;
    const char* longName;
    const char* description;  // looked up in the catalogue when the table is described
    // Rows that give no fifth value are ordinary options of the windowed start.
    Use use = kWindowed;
};

// The order matters: entries are applied in this order (a "debug" switch decides the
// temporary directory, and with it the mode, before "portable" is seen).
const CommandLineEntry kEntries[] = {
    {wxCMD_LINE_SWITCH, "d", "debug", wxTRANSLATE("Log debug messages")},
    {wxCMD_LINE_SWITCH, "p", "portable", wxTRANSLATE("Force portable behaviour")},
    {wxCMD_LINE_OPTION, "c", "config", wxTRANSLATE("Alternate configuration file")},
    {wxCMD_LINE_OPTION, "P", "profile", wxTRANSLATE("Profile to use")},
    {wxCMD_LINE_OPTION, "s", "server", wxTRANSLATE("Server to connect to")},
    {wxCMD_LINE_OPTION, "l", "user", wxTRANSLATE("Username")},
    {wxCMD_LINE_OPTION, "w", "password", wxTRANSLATE("Password")},
    {wxCMD_LINE_OPTION, "o", "open", wxTRANSLATE("Session to open")},
    {wxCMD_LINE_OPTION, "u", "open-url", wxTRANSLATE("Url to open")},
    {wxCMD_LINE_OPTION, "t", "temp-dir", wxTRANSLATE("Directory for temporary files")},
    {wxCMD_LINE_OPTION, "A", "shared-dir", wxTRANSLATE("Shared directory for Corvane packages")},
    {wxCMD_LINE_OPTION, "H", "cache-dir", wxTRANSLATE("Shared cache directory for Corvane packages")},
    {wxCMD_LINE_SWITCH, "F", "offline", wxTRANSLATE("Offline mode, directly use backup configuration file")},
    {wxCMD_LINE_OPTION, "x", "proxy", wxTRANSLATE("Proxy server to use (can be none)")},
    {wxCMD_LINE_OPTION, "k", "service", wxTRANSLATE("Kerberos Service")},
    {wxCMD_LINE_OPTION, "i", "locale", wxTRANSLATE("Locale")},
    {wxCMD_LINE_SWITCH, "O", "only-connect", wxTRANSLATE("Do not start browser after connection")},
    {wxCMD_LINE_OPTION, "f", "browser-hook", wxTRANSLATE("Browser call interception (internal)")},
    {wxCMD_LINE_OPTION, "", "explain-url",
     wxTRANSLATE("Print how the URL would be routed with the backup configuration, then exit"), kWindowlessCommand},
    {wxCMD_LINE_SWITCH, "", "strict", wxTRANSLATE("With --explain-url: the session admits no other engine"),
     kWindowlessModifier},
    {wxCMD_LINE_OPTION, "", "config-file",
     wxTRANSLATE("With --explain-url: use this configuration document instead of the backup"), kWindowlessModifier},
    {wxCMD_LINE_OPTION, "", "check-config",
     wxTRANSLATE("Check a configuration document, print its problems, then exit"), kWindowlessCommand},
    {wxCMD_LINE_SWITCH, "", "register-url-handler", wxTRANSLATE("Make the agent the desktop's handler for web links"),
     kWindowlessCommand},
    {wxCMD_LINE_SWITCH, "", "unregister-url-handler", wxTRANSLATE("Give web links back to their former handler"),
     kWindowlessCommand},
};


}  // namespace

// Every entry is optional. A switch takes no value and an option takes a string. Descriptions are
// translated when the parser is described, so the language loaded at that moment applies.
void DescribeCommandLine(wxCmdLineParser& parser)
{
    // Only '-' starts an option, so an argument such as "/tmp/page.html" is left as the positional
    // URL.
    parser.SetSwitchChars("-");
    for (const CommandLineEntry& entry : kEntries) {
        const wxString description = wxGetTranslation(entry.description);
        if (entry.kind == wxCMD_LINE_SWITCH)
            parser.AddSwitch(entry.shortName, entry.longName, description, wxCMD_LINE_PARAM_OPTIONAL);
        else
            parser.AddOption(entry.shortName, entry.longName, description, wxCMD_LINE_VAL_STRING,
                             wxCMD_LINE_PARAM_OPTIONAL);
    }
    // One optional positional parameter, the URL. ApplyCommandLine reads it as parameter 0.
    parser.AddParam(wxGetTranslation(wxTRANSLATE("Url to open")), wxCMD_LINE_VAL_STRING,
                    wxCMD_LINE_PARAM_OPTIONAL);
}

// Each kWindowed row is looked up by its short name and handed on by its long name. For example,
// "-s host" calls SetOption(options, "server", "host") and "-O" calls SetSwitch(options,
// "only-connect").
void ApplyCommandLine(const wxCmdLineParser& parser, AgentOptions& options)
{
    for (const CommandLineEntry& entry : kEntries) {
        // Windowless commands and their modifiers have empty short names, so they are skipped
        // before any lookup would use one.
        if (entry.use != kWindowed)
            continue;
        if (entry.kind == wxCMD_LINE_SWITCH) {
            if (parser.Found(entry.shortName))
                SetSwitch(options, entry.longName);
            continue;
        }
        wxString value;
        // Found fills `value` only when the option was given; otherwise it stays empty.
        if (parser.Found(entry.shortName, &value))
            SetOption(options, entry.longName, value);
        // The options keep the password only in its wiped form.
        WipeText(value);
    }
    // Only the first positional parameter is used as the URL.
    if (parser.GetParamCount() > 0)
        ApplyUrlArgument(options, parser.GetParam(0));
}

// Works on one raw argument before any parsing, so the windowless path can be chosen before the
// toolkit starts. For example, "--check-config=a.xml" and "--explain-url" match, while "--strict"
// (a modifier) and "--register-url-handler=x" (a switch with a value) do not.
bool IsWindowlessOption(const wxString& argument)
{
    if (argument == "-h" || argument == "--help")
        return true;
    for (const CommandLineEntry& entry : kEntries) {
        if (entry.use != kWindowlessCommand)
            continue;
        const wxString option = wxString("--") + entry.longName;
        // An option may carry its value joined with '=' or in the next argument. A switch matches
        // only its exact name.
        if (argument == option || (entry.kind == wxCMD_LINE_OPTION && argument.StartsWith(option + "=")))
            return true;
    }
    return false;
}
