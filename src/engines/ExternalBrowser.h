// SPDX-License-Identifier: MIT
// The user's own web browser, for URLs no engine takes: the DefaultBrowser command when one is
// configured, otherwise the desktop's default browser, but never the agent itself.
#pragma once

#include <wx/string.h>

#include <vector>

// Where the desktop's default browser is found; tests put their own answers here.
class BrowserDiscovery {
public:
    virtual ~BrowserDiscovery() = default;
    // The desktop file id of the default web browser, or empty.
    virtual wxString DefaultBrowserId() = 0;
    // The Exec line of a desktop file, or empty.
    virtual wxString DesktopEntryCommand(const wxString& desktopId) = 0;
    // The browser that handled web links before the agent was registered in its place, or empty.
    virtual wxString FormerBrowserId() { return {}; }
};

// The desktop's real answers.
class DesktopBrowserDiscovery : public BrowserDiscovery {
public:
    wxString DefaultBrowserId() override;
    wxString DesktopEntryCommand(const wxString& desktopId) override;
    wxString FormerBrowserId() override;
};

// The program run in place of a default browser that turns out to be the agent.
inline constexpr char kFallbackBrowserCommand[] = "x-www-browser \"%1\"";

// What would run for a URL, and where that came from.
struct ExternalBrowserCommand {
    wxString commandLine;  // as configured or discovered, before splitting
    wxString source;       // "DefaultBrowser setting", "desktop entry <id>" or "fallback"
    bool ownHandler = false;
    // The argument vector with the URL in place; empty when nothing can run, and then
    // `failure` holds the user's message.
    std::vector<wxString> arguments;
    wxString failure;
};

// When the desktop's default is the agent itself, the browser it replaced is used, and only
// without one the fallback.
// Builds the argument vector: the command is split into arguments first, then every "%1" in an
// argument becomes the URL (an argument "%1" is added when the command has none), so the URL
// never becomes more than the argument it was put in. Desktop field codes %u, %U, %f and %F
// stand for the URL; the other field codes are dropped.
ExternalBrowserCommand BuildExternalBrowserCommand(const wxString& configuredCommand, const wxString& url,
                                                   BrowserDiscovery& discovery);

// The desktop id or command names the agent (under its current or former name).
bool IsOwnDesktopId(const wxString& desktopId);
bool CommandRunsAgent(const wxString& commandLine);

// Starts the built command detached. On failure `message` holds the user's message.
bool StartExternalBrowser(const ExternalBrowserCommand& command, const wxString& url, wxString& message);
