// SPDX-License-Identifier: MIT
// Making the agent the desktop's handler for web links, and undoing it. The handler is the
// hidden desktop entry corvane-agent-url.desktop (it starts the agent in browser-hook mode);
// xdg-mime sets and reads the default, so every desktop that xdg-utils knows is served. The
// agent never registers itself: only the user's own command does.
//
// Whatever handled each scheme before is recorded in $XDG_CONFIG_HOME/Halvorn/
// Corvane-url-handler.conf, group [FormerHandler], one desktop file id per scheme, so that
// unregistering gives the links back to it, and so that the external browser can still reach it
// while the agent is the default.
#pragma once

#include <wx/string.h>

#include <array>

class UrlHandlerRegistration {
public:
    static constexpr char kDesktopEntry[] = "corvane-agent-url.desktop";
    static constexpr std::array<const char*, 2> kSchemes{"http", "https"};

    // Each answers whether it succeeded; `message` is the text for the user either way.
    [[nodiscard]] bool Register(wxString& message);
    [[nodiscard]] bool Unregister(wxString& message);

    // The handler (a desktop file id) that `scheme` had when the agent registered; empty when
    // nothing is recorded or nothing handled it.
    static wxString FormerHandler(const wxString& scheme);
    static wxString RecordFile();

private:
    static bool EntryInstalled();
    static bool QueryDefault(const wxString& scheme, wxString& handler, wxString& error);
    static bool SetDefault(const wxString& scheme, const wxString& handler, wxString& error);
    // Drops the agent from the user's default of `scheme` in mimeapps.list, for a scheme that
    // had no handler before (xdg-mime can set a default but not remove one).
    static bool RemoveOwnDefault(const wxString& scheme, wxString& error);
    // Asks the desktop after RemoveOwnDefault: false, with the reason, while it still answers
    // the agent's entry for `scheme`.
    static bool NoLongerOurs(const wxString& scheme, wxString& error);
    static bool WriteRecord(const wxString& scheme, const wxString& handler, wxString& error);
    static void DeleteRecord();
};

// The entry points of --register-url-handler and --unregister-url-handler: print the outcome
// (standard output on success, standard error on failure) and answer the exit status, 0 or 1.
int RegisterUrlHandler();
int UnregisterUrlHandler();
