// SPDX-License-Identifier: MIT
// Pictures of the three pages in English and French, for people to look at.
#include "DialogFixture.h"

#include "support/Screenshot.h"

#include <wx/intl.h>
#include <wx/notebook.h>

#include <memory>

namespace {

TEST_F(DialogTest, PicturesOfEveryPage)
{
    // Two stored profiles, Home with Kerberos and a proxy and Work selected as current, give the
    // dialog values to show on its pages.
    Store({{"Profiles/Work/ProfileName", "Work"}, {"Profiles/Work/Server", "work.example:4433"},
           {"Profiles/Work/Username", "jo"}, {"Profiles/Home/ProfileName", "Home"},
           {"Profiles/Home/Auth", "kerberos"}, {"Profiles/Home/Krb5Service", "corvane@home.example"},
           {"Profiles/Home/Server", "home.example"}, {"Profiles/Home/Proxy", "proxy.example:3128"},
           {"CurrentProfile", "Work"}, {"Server", "work.example:4433"}, {"Username", "jo"}, {"Proxy", "None"}});
    // English runs with no locale object. For French a wxLocale is set up and the "corvane"
    // catalog is loaded from the build tree's locale directory.
    for (const char* language : {"en", "fr"}) {
        std::unique_ptr<wxLocale> locale;
        if (std::string(language) == "fr") {
            locale = std::make_unique<wxLocale>();
            wxLocale::AddCatalogLookupPathPrefix(std::string(CORVANE_BUILD_DIR) + "/locale");
            // wxLOCALE_DONT_LOAD_DEFAULT skips the library's own catalog, so only the program's
            // catalog is added.
            locale->Init(wxLANGUAGE_FRENCH, wxLOCALE_DONT_LOAD_DEFAULT);
            ASSERT_TRUE(locale->AddCatalog("corvane"));
        }
        // The dialog is built after the locale is set up, so its texts come from that language's
        // catalog.
        Open();
        ShowOnScreen();
        auto& notebook = Control<wxNotebook>("notebook");
        for (int page = 0; page < 3; ++page) {
            notebook.SetSelection(page);
            Settle();
            // Gives names such as "connect-dialog-2-fr".
            const std::string name = "connect-dialog-" + std::to_string(page) + "-" + language;
            EXPECT_TRUE(SavesPicture(*dialog, name));
        }
        // The dialog is destroyed before this iteration's locale goes out of scope.
        dialog.reset();
    }
}

}  // namespace
