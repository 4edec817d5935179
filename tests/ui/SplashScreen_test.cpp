// SPDX-License-Identifier: MIT
#include "support/Screenshot.h"

#include "ui/SplashScreen.h"
#include "ui/SplashScreenWindow.h"

#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/intl.h>

namespace {

constexpr int kMargin = 32;

class SplashTest : public testing::Test {
protected:
    ~SplashTest() override { splash->Destroy(); }

    SplashScreen* splash = new SplashScreen;
};

TEST_F(SplashTest, PartsSitWhereThePictureLeavesRoomForThem)
{
    EXPECT_EQ(splash->GetClientSize(), wxSize(400, 290));
    EXPECT_TRUE(splash->IsShown());
    EXPECT_EQ(splash->Panel()->StatusTextPosition(), wxPoint(5, 265));
    // Drawn on the picture itself: no control of its own covers it.
    EXPECT_EQ(wxWindow::FindWindowByName("staticText", splash), nullptr);
    EXPECT_EQ(splash->Gauge()->GetRect(), wxRect(65, 235, 248, 16));
    EXPECT_FALSE(splash->Gauge()->IsShown());
    EXPECT_EQ(splash->Panel()->ButtonRect(), wxRect(375, 261, 24, 24));
    EXPECT_FALSE(splash->Panel()->ButtonIsGrey());
}

TEST_F(SplashTest, LineIsShortenedToLeaveTheMargin)
{
    const wxString longText(wxString("Retrieving Corvane packages for a remarkably verbose configuration ") + "x");
    const wxString longDetail("office-suite-with-a-very-long-package-name-1.2.3.zip");
    const struct {
        wxString text;
        wxString detail;
        wxString full;
        bool shortened;
    } cases[] = {
        {"Done", "", "Done", false},
        {"Retrieving Corvane packages", "a&b.zip", "Retrieving Corvane packages [a&b.zip]", false},
        {longText, "", longText, true},
        {"Retrieving Corvane packages", longDetail, "Retrieving Corvane packages [" + longDetail + "]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full.utf8_string());
        splash->SetMainText(c.text);
        if (!c.detail.empty())
            splash->SetDetail(c.detail);
        const wxString shown = splash->LabelText();
        EXPECT_LE(splash->Panel()->TextWidth(shown), splash->GetClientSize().GetWidth() - kMargin);
        if (!c.shortened) {
            EXPECT_EQ(shown, c.full);
            continue;
        }
        ASSERT_TRUE(shown.EndsWith("...")) << shown;
        const wxString kept = shown.Left(shown.length() - 3);
        EXPECT_TRUE(c.full.StartsWith(kept)) << shown;
        EXPECT_GT(kept.length(), 20u) << "cut far more than needed: " << shown;
    }
}

// Long texts (French ones are) stop short of the abort button, and the button says what it
// does while the pointer is over it.
TEST_F(SplashTest, StatusLineStopsShortOfTheButtonWhichSaysWhatItDoes)
{
    SplashScreenWindow& panel = *splash->Panel();
    for (const char* text : {"R\u00e9cup\u00e9ration des paquets Corvane pour une configuration tr\u00e8s bavarde",
                             "Connexion au serveur Corvane (via le proxy)"}) {
        splash->SetMainText(wxString::FromUTF8(text));
        splash->SetDetail("bureautique-1.2.3.zip");
        const int end = panel.StatusTextPosition().x + panel.TextWidth(splash->LabelText());
        EXPECT_LE(end + 8, panel.ButtonRect().GetLeft()) << splash->LabelText();
    }
    EXPECT_TRUE(SavesPicture(*splash, "splash-long-status"));

    const auto moveTo = [&panel](const wxPoint& at) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(at);
        motion.SetEventObject(&panel);
        panel.HandleWindowEvent(motion);
        return panel.GetToolTip() == nullptr ? std::string() : panel.GetToolTipText().utf8_string();
    };
    const wxPoint overButton = panel.ButtonRect().GetTopLeft() + wxPoint(12, 12);
    const wxPoint beside = panel.ButtonRect().GetTopLeft() - wxPoint(3, 3);
    EXPECT_EQ(moveTo(beside), "");
    EXPECT_EQ(moveTo(overButton), "Cancel");
    splash->SetAbortQuits(true);
    EXPECT_EQ(moveTo(overButton), "Cancel and quit");
    EXPECT_EQ(moveTo(beside), "") << "the picture around the button has no tooltip";
}

TEST_F(SplashTest, GaugeAppearsWithTheFirstValue)
{
    splash->SetProgress(0, 100);
    EXPECT_TRUE(splash->Gauge()->IsShown());
    splash->SetProgress(60, 100);
    EXPECT_EQ(splash->Gauge()->GetValue(), 60);
    splash->HideGauge();
    EXPECT_FALSE(splash->Gauge()->IsShown());
}

TEST_F(SplashTest, AbortFreezesTheSplash)
{
    splash->SetMainText("Resolving server name");
    splash->Abort();
    EXPECT_TRUE(splash->IsAborted());
    EXPECT_EQ(splash->LabelText(), "Aborting...");
    splash->SetMainText("Authenticating user");
    splash->SetDetail("more");
    splash->SetProgress(30, 100);
    EXPECT_EQ(splash->LabelText(), "Aborting...");
    EXPECT_FALSE(splash->Gauge()->IsShown());
}

TEST_F(SplashTest, LookOfALongStepWithDetail)
{
    splash->SetMainText("Connecting to Corvane server (through proxy)");
    splash->SetDetail("proxy.intra.example:3128 answered slowly");
    splash->SetProgress(60, 100);
    EXPECT_TRUE(SavesPicture(*splash, "splash"));
}

// The tagline is drawn in the user's language, not baked into the picture.
TEST(SplashTagline, InTheUsersLanguage)
{
    const struct {
        wxLanguage language;
        const char* tagline;
        const char* picture;
    } cases[] = {
        {wxLANGUAGE_ENGLISH_UK, "browser engines, configured for you", "splash-tagline-en"},
        {wxLANGUAGE_FRENCH, "des moteurs de navigation configur\u00e9s pour vous", "splash-tagline-fr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagline);
        wxLocale locale;
        wxLocale::AddCatalogLookupPathPrefix(std::string(CORVANE_BUILD_DIR) + "/locale");
        ASSERT_TRUE(locale.Init(c.language, wxLOCALE_DONT_LOAD_DEFAULT));
        ASSERT_TRUE(locale.AddCatalog("corvane") || c.language != wxLANGUAGE_FRENCH);
        auto* splash = new SplashScreen;
        EXPECT_EQ(splash->Panel()->Tagline().utf8_string(), c.tagline);
        splash->SetMainText("1/10");
        EXPECT_TRUE(SavesPicture(*splash, c.picture));
        splash->Destroy();
    }
}

}  // namespace
