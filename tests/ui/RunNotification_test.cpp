// SPDX-License-Identifier: MIT
// The notification after a run: its texts, and the toolkit's popup standing in where the
// session has no notification service.
#include "support/Screenshot.h"
#include "support/TaskFixture.h"

#include "protocol/RunOutcome.h"
#include "ui/RunNotification.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <cstdlib>

namespace {

TEST(RunNotificationText, OutcomeOfARun)
{
    const struct {
        unsigned packages;
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, 0, "Configuration up to date"},
        {1, 1536, "1 package installed, 1.5 KB downloaded"},
        {2, 3u * 1024 * 1024, "2 packages installed, 3.0 MB downloaded"},
        // Extracted again from the cache, nothing downloaded.
        {1, 0, "1 package installed, 0 B downloaded"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunNotification::OutcomeText({c.packages, c.bytes}), c.text) << c.text;
    EXPECT_EQ(RunNotification::ConnectedTitle("srv.example:4433", "jo"), "Connected to srv.example:4433 as jo");
    const wxDateTime retrieved(11, wxDateTime::Dec, 2026, 22, 10);
    EXPECT_TRUE(RunNotification::OfflineText(retrieved).StartsWith("Using the configuration retrieved on "));
    EXPECT_NE(RunNotification::OfflineText(retrieved).Find("26"), wxNOT_FOUND);
    EXPECT_TRUE(RunNotification::OfflineText(retrieved).EndsWith(" (offline)")) << RunNotification::OfflineText(retrieved);
}

// Sizes follow the user's language: its decimal separator and its units.
TEST(RunNotificationText, SizesInTheUsersLanguage)
{
    const struct {
        wxLanguage language;
        uint64_t bytes;
        const char* size;
    } cases[] = {
        {wxLANGUAGE_ENGLISH_UK, 1536, "1.5 KB"},
        {wxLANGUAGE_FRENCH, 1536, "1,5 Ko"},
        {wxLANGUAGE_FRENCH, 3u * 1024 * 1024, "3,0 Mo"},
        {wxLANGUAGE_FRENCH, 0, "0 o"},
        {wxLANGUAGE_GERMAN, 3u * 1024 * 1024, "3,0 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        wxLocale locale;
        wxLocale::AddCatalogLookupPathPrefix(std::string(CORVANE_BUILD_DIR) + "/locale");
        ASSERT_TRUE(locale.Init(c.language, wxLOCALE_DONT_LOAD_DEFAULT));
        ASSERT_TRUE(locale.AddCatalog("corvane") || c.language == wxLANGUAGE_ENGLISH_UK);
        const wxString text = RunNotification::OutcomeText({1, c.bytes});
        EXPECT_NE(text.Find(wxString::FromUTF8(c.size)), wxNOT_FOUND) << text;
    }
}

// The icon's tooltip says which server and user, and whether the configuration is live or the
// saved one of which date.
TEST(RunNotificationText, TooltipTellsServerUserAndState)
{
    const wxDateTime retrieved(11, wxDateTime::Dec, 2026, 22, 10);
    const wxString date = retrieved.Format("%x %X");
    const struct {
        wxString tooltip;
        wxString text;
    } cases[] = {
        {RunNotification::LiveTooltip("srv.example:4433", "jo", retrieved),
         "Corvane\nConnected to srv.example:4433 as jo\nLive configuration retrieved on " + date},
        {RunNotification::SavedTooltip("srv.example:4433", "jo", retrieved),
         "Corvane (offline)\nServer srv.example:4433, user jo\nSaved configuration retrieved on " + date},
        {RunNotification::SavedTooltip("", "", retrieved), "Corvane (offline)\nSaved configuration retrieved on " + date},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tooltip, c.text);
    EXPECT_EQ(RunNotification::SourceText("srv.example:4433", retrieved),
              "Configuration: from srv.example:4433, retrieved on " + date);
    EXPECT_EQ(RunNotification::SourceText("", retrieved), "Configuration: saved copy retrieved on " + date);
}

// The windows of the toolkit's popup showing `text`.
std::vector<wxTopLevelWindow*> PopupsShowing(const wxString& text)
{
    std::vector<wxTopLevelWindow*> found;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* frame = dynamic_cast<wxTopLevelWindow*>(window);
        // A destroyed window may stay on screen until the next idle time.
        if (frame == nullptr || !frame->IsShown() || wxPendingDelete.Member(frame))
            continue;
        for (wxWindow* child : frame->GetChildren())
            for (wxWindow* label : child->GetChildren())
                if (dynamic_cast<wxStaticText*>(label) != nullptr && label->GetLabel() == text)
                    found.push_back(frame);
    }
    return found;
}

TEST(RunNotification, PopupWhereTheSessionHasNoService)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = bus != nullptr ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus", 1);
    {
        RunNotification notification;
        ASSERT_TRUE(notification.Show("Connected to srv.example:4433 as jo", "2 packages installed, 3.0 MB downloaded"));
        EXPECT_TRUE(notification.UsesOwnPopup());
        const std::vector<wxTopLevelWindow*> popups =
            PopupsShowing("Connected to srv.example:4433 as jo\n2 packages installed, 3.0 MB downloaded");
        ASSERT_EQ(popups.size(), 1u);
        // Whole: the popup is as wide as its widest line.
        for (wxWindow* child : popups.front()->GetChildren()) {
            for (wxWindow* label : child->GetChildren()) {
                if (dynamic_cast<wxStaticText*>(label) != nullptr) {
                    EXPECT_GE(label->GetSize().x, label->GetBestSize().x) << label->GetLabel();
                }
            }
        }
        EXPECT_TRUE(SavesPicture(*popups.front(), "notification-popup"));

        // A second notification replaces the first.
        ASSERT_TRUE(notification.Show("Corvane", "Configuration up to date"));
        EXPECT_TRUE(PopupsShowing("Connected to srv.example:4433 as jo\n2 packages installed, 3.0 MB downloaded").empty());
        EXPECT_EQ(PopupsShowing("Configuration up to date").size(), 1u);
        notification.Close();
        EXPECT_TRUE(PopupsShowing("Configuration up to date").empty());
    }
    if (bus != nullptr)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
