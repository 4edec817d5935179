// SPDX-License-Identifier: MIT
#include "ui/ProxyCredentialsDialog.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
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

}  // namespace
