// SPDX-License-Identifier: MIT
#include "support/Screenshot.h"
#include "support/TaskFixture.h"

#include "ui/AboutDialog.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

TEST(AboutBox, VersionAndPlatformLine)
{
    const struct {
        const char* locale;
        const char* ending;
    } cases[] = {{"fr_FR", ", locale:fr_FR"}, {"", ")"}};
    for (const auto& c : cases) {
        const wxString text = AboutVersionText(c.locale);
        EXPECT_TRUE(text.StartsWith("Version: 1.1.201201, Unicode build\nPlatform: Linux (")) << text;
        EXPECT_TRUE(text.EndsWith(c.ending)) << text;
    }
}

// Checks the dialog as it is shown, and saves a picture of it.
class ExpectAbout : public wxExpectModalBase<AboutDialog, ExpectAbout> {
public:
    mutable bool checked = false;

protected:
    int OnInvoked(AboutDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "About Corvane");
        auto* text = static_cast<wxStaticText*>(wxWindow::FindWindowByName("staticText", dialog));
        EXPECT_TRUE(text->GetLabel().EndsWith(", locale:de_DE"));
        auto* source = wxWindow::FindWindowByName("configurationSource", dialog);
        EXPECT_EQ(source->GetLabel(), "Configuration: saved copy retrieved on 01/12/26 08:30:00");
        auto* logo = static_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("staticBitmap", dialog));
        EXPECT_EQ(logo->GetSize(), wxSize(400, 70));
        auto* close = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton);
        EXPECT_EQ(close->GetLabel(), "Close");
        dialog->Show();
        const wxRect client(dialog->GetClientSize());
        for (wxWindow* child : dialog->GetChildren())
            EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetName();
        EXPECT_TRUE(SavesPicture(*dialog, "about"));
        dialog->Hide();
        checked = true;
        return wxID_CANCEL;
    }
};

TEST(AboutBox, ShownModallyWithLogoVersionAndClose)
{
    ExpectAbout about;
    GtestModalHook hook;
    hook.AddExpectation(about);
    ShowAboutDialog("de_DE", "Configuration: saved copy retrieved on 01/12/26 08:30:00");
    hook.CheckUnmetExpectations();
    EXPECT_TRUE(about.checked);
}

}  // namespace
