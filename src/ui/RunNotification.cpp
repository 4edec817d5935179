// SPDX-License-Identifier: MIT
#include "ui/RunNotification.h"

#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "protocol/RunOutcome.h"
#include "ui/AgentImages.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/notifmsg.h>
// The toolkit's own popup; wx/notifmsg.h must come first.
#include <wx/generic/notifmsg.h>

namespace {

// The desktop's service decides how long its notifications stay; the toolkit's popup stays
// this long, long enough to be read after the progress window has gone.
constexpr int kPopupSeconds = 10;
constexpr int kPopupIconSide = 48;

// The units the toolkit's size text ends with, which it leaves in English: French writes "Ko"
// and "Mo".
const char* const kSizeUnits[] = {
    // TRANSLATORS: the unit of a size in bytes, after a number.
    wxTRANSLATE("B"),
    // TRANSLATORS: kilobytes, after a number.
    wxTRANSLATE("KB"),
    // TRANSLATORS: megabytes, after a number.
    wxTRANSLATE("MB"),
    // TRANSLATORS: gigabytes, after a number.
    wxTRANSLATE("GB"),
    // TRANSLATORS: terabytes, after a number.
    wxTRANSLATE("TB"),
};

// "1.5 KB" as the toolkit writes it (with the language's decimal separator), its unit in the
// user's language.
wxString SizeText(uint64_t bytes)
{
    const wxString english = wxFileName::GetHumanReadableSize(wxULongLong(bytes), "0 B", 1);
    const wxString unit = english.AfterLast(' ');
    for (const char* known : kSizeUnits) {
        if (unit == known)
            return english.BeforeLast(' ') + " " + wxGetTranslation(known);
    }
    return english;
}

// The popup shows the product's icon where the toolkit would put its generic information sign.
wxIcon ProductIcon()
{
    const AgentImages images;
    return images.AppIcons().GetIcon(kPopupIconSide);
}

}  // namespace

RunNotification::RunNotification() = default;

RunNotification::~RunNotification()
{
    Close();
}

wxString RunNotification::ConnectedTitle(const wxString& server, const wxString& user)
{
    return wxString::Format(_("Connected to %s as %s"), server, user);
}

wxString RunNotification::OutcomeText(const RunOutcome& outcome)
{
    if (outcome.packagesInstalled == 0 && outcome.bytesDownloaded == 0)
        return _("Configuration up to date");
    const wxString size = SizeText(outcome.bytesDownloaded);
    return wxString::Format(wxPLURAL("%d package installed, %s downloaded", "%d packages installed, %s downloaded",
                                     outcome.packagesInstalled),
                            static_cast<int>(outcome.packagesInstalled), size);
}

namespace {

wxString RetrievalTime(const wxDateTime& retrieved)
{
    return retrieved.IsValid() ? retrieved.Format("%x %X") : wxString();
}

}  // namespace

wxString RunNotification::OfflineText(const wxDateTime& retrieved)
{
    return wxString::Format(_("Using the configuration retrieved on %s (offline)"), RetrievalTime(retrieved));
}

wxString RunNotification::LiveTooltip(const wxString& server, const wxString& user, const wxDateTime& retrieved)
{
    return wxString(kProductName) + "\n" + ConnectedTitle(server, user) + "\n" +
           wxString::Format(_("Live configuration retrieved on %s"), RetrievalTime(retrieved));
}

wxString RunNotification::SourceText(const wxString& server, const wxDateTime& retrieved)
{
    if (server.empty())
        return wxString::Format(_("Configuration: saved copy retrieved on %s"), RetrievalTime(retrieved));
    return wxString::Format(_("Configuration: from %s, retrieved on %s"), server, RetrievalTime(retrieved));
}

wxString RunNotification::SavedTooltip(const wxString& server, const wxString& user, const wxDateTime& retrieved)
{
    wxString text = wxString::Format(_("%s (offline)"), kProductName);
    if (!server.empty())
        text << "\n" << wxString::Format(_("Server %s, user %s"), server, user);
    return text << "\n" << wxString::Format(_("Saved configuration retrieved on %s"), RetrievalTime(retrieved));
}

bool RunNotification::Show(const wxString& title, const wxString& message)
{
    Close();
    LogPrintfWide("notification: %s / %s", title, message);
    auto desktop = std::make_unique<wxNotificationMessage>(title, message, nullptr, wxICON_INFORMATION);
    if (desktop->Show(wxNotificationMessage::Timeout_Auto)) {
        shown = std::move(desktop);
        return true;
    }
    LogPrintf("no notification service in this session: the agent shows its own popup");
    // The popup sizes itself to its message and cuts a longer title: the title goes on the
    // message's first line, under the product's name.
    const wxString text = title == kProductName ? message : title + "\n" + message;
    auto popup = std::make_unique<wxGenericNotificationMessage>(kProductName, text, nullptr, wxICON_INFORMATION);
    popup->SetIcon(ProductIcon());
    if (!popup->Show(kPopupSeconds)) {
        LogPrintf("the notification could not be shown");
        return false;
    }
    shown = std::move(popup);
    ownPopup = true;
    return true;
}

void RunNotification::Close()
{
    // The toolkit keeps a notification that is still shown after its object has gone: the
    // popup is taken down first. What the desktop's service shows stays until it expires.
    if (shown && ownPopup)
        (void)shown->Close();
    shown.reset();
    ownPopup = false;
}
