// SPDX-License-Identifier: MIT
#include "ui/ProxyCredentialsDialog.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

namespace {

TEST(ProxyAuthDialog, BothFieldsAreRequired)
{
    ProxyCredentialsDialog dialog;
    {
        wxTestingModalHook hook;
        wxExpectModal<wxMessageDialog> warning(wxID_OK);
        hook.AddExpectation(warning);
        EXPECT_FALSE(dialog.CheckFields());
        hook.CheckUnmetExpectations();
    }
    dialog.UserField()->SetValue("jo");
    {
        wxTestingModalHook hook;
        wxExpectModal<wxMessageDialog> warning(wxID_OK);
        hook.AddExpectation(warning);
        EXPECT_FALSE(dialog.CheckFields());
        hook.CheckUnmetExpectations();
    }
    dialog.PasswordField()->SetValue("pw");
    EXPECT_TRUE(dialog.CheckFields());
    EXPECT_EQ(dialog.UserName(), "jo");
    EXPECT_EQ(dialog.Password(), "pw");
}

// After a refusal the dialog says so and keeps the user name; the first question has neither.
TEST(ProxyAuthDialog, ARefusalIsToldAndTheUserNameKept)
{
    const struct {
        const char* refusal;
        const char* user;
    } cases[] = {{"", ""}, {"The proxy refused the user name and password.", "jo"}};
    for (const auto& c : cases) {
        ProxyCredentialsDialog dialog(c.refusal, c.user);
        auto* shown = dynamic_cast<wxStaticText*>(dialog.FindWindow("refusal"));
        EXPECT_EQ(shown != nullptr, *c.refusal != '\0') << c.refusal;
        if (shown != nullptr) {
            wxString label = shown->GetLabel();
            label.Replace("\n", " ");  // wrapped to the dialog's width
            EXPECT_EQ(label, c.refusal);
        }
        EXPECT_EQ(dialog.UserName(), c.user);
        EXPECT_TRUE(dialog.Password().empty());
    }
}

}  // namespace
