// SPDX-License-Identifier: MIT
#include "engines/ExternalBrowser.h"

#include "base/Log.h"
#include "base/UrlPasswords.h"
#include "platform/desktop_browser.h"
#include "platform/url_handler_registration.h"

#include <wx/intl.h>

namespace {

// Lowers only the text, so `needle` must be passed in lower case; a needle with any capital letter
// never matches.
bool ContainsAnyCase(const wxString& text, const char* needle)
{
    return text.Lower().find(needle) != wxString::npos;
}

// %u/%U/%f/%F become "%1", "%%" a percent sign, and other field codes vanish. An argument that
// was nothing but a dropped field code ("%i") is dropped with it.
std::vector<wxString> ReplaceFieldCodes(const std::vector<wxString>& arguments)
{
    // Each argument is scanned on its own, so a field code is never merged across two arguments.
    std::vector<wxString> result;
    for (const wxString& argument : arguments) {
        wxString converted;
        bool dropped = false;
        for (size_t i = 0; i < argument.length(); ++i) {
            // A lone "%" at the very end of an argument has no code after it and is kept as it
            // stands.
            if (argument[i] != '%' || i + 1 == argument.length()) {
                converted += argument[i];
                continue;
            }
            // The code character is consumed here, so "%%u" yields "%u" rather than "%1".
            const wxUniChar code = argument[++i];
            if (code == 'u' || code == 'U' || code == 'f' || code == 'F')
                converted += "%1";
            else if (code == '%')
                converted += '%';
            else
                dropped = true;
        }
        // "%i" becomes empty with `dropped` set and disappears, while "--icon=%i" keeps "--icon=",
        // and an argument that was already empty is kept because nothing was dropped.
        if (!(dropped && converted.empty()))
            result.push_back(converted);
    }
    return result;
}

wxString NoBrowserMessage(const wxString& url)
{
    return wxString::Format(_("Failed to open %s in external browser: no browser found."), url);
}

wxString CommandFailedMessage(const wxString& url)
{
    return wxString::Format(_("Failed to open %s in external browser: command failed."), url);
}

}  // namespace

wxString DesktopBrowserDiscovery::DefaultBrowserId()
{
    return DefaultWebBrowserId();
}

wxString DesktopBrowserDiscovery::DesktopEntryCommand(const wxString& desktopId)
{
    return ::DesktopEntryCommand(desktopId);
}

wxString DesktopBrowserDiscovery::FormerBrowserId()
{
    // Asks for the former handler of the "http" scheme only.
    return UrlHandlerRegistration::FormerHandler("http");
}

bool IsOwnDesktopId(const wxString& desktopId)
{
    return ContainsAnyCase(desktopId, "corvane") || ContainsAnyCase(desktopId, "tarnel");
}

bool CommandRunsAgent(const wxString& commandLine)
{
    return ContainsAnyCase(commandLine, "corvane-agent") || ContainsAnyCase(commandLine, "tarnel");
}

ExternalBrowserCommand BuildExternalBrowserCommand(const wxString& configuredCommand, const wxString& url,
                                                   BrowserDiscovery& discovery)
{
    ExternalBrowserCommand command;
    bool desktopEntry = false;
    // A configured command is used as written: it skips the desktop lookup and never goes through
    // field-code replacement.
    if (!configuredCommand.empty()) {
        command.commandLine = configuredCommand;
        command.source = "DefaultBrowser setting";
    } else {
        wxString id = discovery.DefaultBrowserId();
        // When the desktop default is the agent, the browser it replaced is tried instead; if
        // there was none, the id stays the agent's and `ownHandler` is set below.
        if (IsOwnDesktopId(id)) {
            const wxString former = discovery.FormerBrowserId();
            if (!former.empty())
                id = former;
        }
        command.ownHandler = IsOwnDesktopId(id);
        // No id and no configured command leave `commandLine` empty, which is reported as "no
        // browser found" below.
        if (!command.ownHandler && !id.empty()) {
            command.commandLine = discovery.DesktopEntryCommand(id);
            command.source = "desktop entry " + id;
            desktopEntry = true;
        }
    }
    // A configured command or a desktop Exec line may still start the agent under another id, so
    // the command line itself is checked too.
    if (!command.ownHandler)
        command.ownHandler = CommandRunsAgent(command.commandLine);
    if (command.ownHandler) {
        command.commandLine = kFallbackBrowserCommand;
        command.source = "fallback";
        // The fallback already holds "%1" and has no field codes, so it must not go through
        // ReplaceFieldCodes.
        desktopEntry = false;
    }
    std::vector<wxString> arguments;
    wxString error;
    // Strip returns a trimmed copy, so a command of only spaces counts as no command while
    // `commandLine` keeps its original text.
    if (command.commandLine.Strip(wxString::both).empty()) {
        command.failure = NoBrowserMessage(url);
        return command;
    }
    // A browser is named, but its command line cannot be run as it stands.
    if (!SplitCommandLine(command.commandLine, arguments, error)) {
        LogPrintfWide("external browser (%s) command cannot be split: %s", command.source, error);
        command.failure = CommandFailedMessage(url);
        return command;
    }
    // Field codes are replaced before the placeholder check, so an Exec line with "%U" already
    // counts as having a placeholder.
    if (desktopEntry)
        arguments = ReplaceFieldCodes(arguments);
    bool hasPlaceholder = false;
    for (const wxString& argument : arguments)
        hasPlaceholder = hasPlaceholder || argument.find("%1") != wxString::npos;
    // For a command line "browser --new-tab" the arguments become "browser", "--new-tab", "%1", so
    // the URL goes last.
    if (!hasPlaceholder)
        arguments.push_back("%1");
    // The URL is put in only after splitting, so spaces or quotes in it cannot create extra
    // arguments.
    for (wxString& argument : arguments)
        argument.Replace("%1", url);
    command.arguments = std::move(arguments);
    return command;
}

bool StartExternalBrowser(const ExternalBrowserCommand& command, const wxString& url, wxString& message)
{
    // Empty arguments can also come from a command that was never built, so a generic message is
    // used when `failure` is empty.
    if (command.arguments.empty()) {
        message = command.failure.empty() ? NoBrowserMessage(url) : command.failure;
        return false;
    }
    wxString error;
    const long pid = StartDetachedProgram(command.arguments, error);
    // Only a positive pid counts as started; the detailed error goes to the log, while the user
    // sees the generic command-failed text.
    if (pid > 0) {
        LogPrintfWide("external browser (%s) started for %s, pid %ld", command.source, HideUrlPasswords(url), pid);
        return true;
    }
    LogPrintfWide("external browser (%s) failed: %s", command.source, error);
    message = CommandFailedMessage(url);
    return false;
}
