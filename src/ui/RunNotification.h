// SPDX-License-Identifier: MIT
// Tells the user how a run went once its progress window has gone: through the desktop's
// notification service, or the toolkit's own popup where the session has none.
#pragma once

#include <wx/string.h>

#include <memory>

class wxDateTime;
class wxNotificationMessageBase;
struct RunOutcome;

class RunNotification {
public:
    RunNotification();
    ~RunNotification();
    RunNotification(const RunNotification&) = delete;
    RunNotification& operator=(const RunNotification&) = delete;

    // The texts, in the user's language.
    static wxString ConnectedTitle(const wxString& server, const wxString& user);
    static wxString OutcomeText(const RunOutcome& outcome);
    static wxString OfflineText(const wxDateTime& retrieved);
    // The notification icon's tooltip: which server and user, and whether the configuration is
    // the one just retrieved or the saved one (with its date). Server and user may be empty
    // after an offline start.
    static wxString LiveTooltip(const wxString& server, const wxString& user, const wxDateTime& retrieved);
    static wxString SavedTooltip(const wxString& server, const wxString& user, const wxDateTime& retrieved);
    // Where the configuration in use came from and when, for the About box: `server` for one
    // retrieved in this session, empty for the saved copy.
    static wxString SourceText(const wxString& server, const wxDateTime& retrieved);

    // Replaces the notification this object showed before. False when neither the desktop nor
    // the toolkit could show it.
    bool Show(const wxString& title, const wxString& message);
    // Lets go of the notification. The toolkit's popup is one of its windows: this must happen
    // while the toolkit's windows still exist.
    void Close();
    // True while the toolkit's own popup stands in for the desktop's service.
    bool UsesOwnPopup() const { return ownPopup; }

private:
    std::unique_ptr<wxNotificationMessageBase> shown;
    bool ownPopup = false;
};
