// SPDX-License-Identifier: MIT
#include "DialogFixture.h"

#include "support/Screenshot.h"

#include "net/ProxyChoiceRules.h"
#include "settings/AgentSettings.h"
#include "support/ScopedEnvironment.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace {

const std::map<std::string, std::string> kTwoProfiles = {
    {"Profiles/Work/ProfileName", "Work"},      {"Profiles/Work/Server", "work.example"},
    {"Profiles/Work/Username", "jo"},           {"Profiles/Home/ProfileName", "Home"},
    {"Profiles/Home/Auth", "kerberos"},         {"Profiles/Home/Krb5Service", "corvane@home.example"},
    {"Profiles/Home/Server", "home.example"},   {"Profiles/Home/Proxy", "None"},
};

AgentOptions Options(std::map<std::string, std::string> values)
{
    AgentOptions options;
    options.profile = values["profile"];
    options.server = values["server"];
    options.user = values["user"];
    options.password.SetText(values["password"]);
    options.proxy = values["proxy"];
    options.service = values["service"];
    options.link = values["link"];
    options.locale = values["locale"];
    return options;
}

// The command line decides whether the dialog is needed at all.
TEST_F(DialogTest, CommandLineDecidesAutomaticConnection)
{
    Store(kTwoProfiles);
    const struct {
        const char* what;
        std::map<std::string, std::string> options;
        bool proceeds;
        bool autoConnect;
    } cases[] = {
        {"server, user and password", {{"server", "s.example"}, {"user", "jo"}, {"password", "pw"}}, true, true},
        {"empty password", {{"server", "s.example"}, {"user", "jo"}}, true, false},
        {"server and Kerberos service", {{"server", "s.example"}, {"service", "corvane@s.example"}}, true, true},
        {"user without server", {{"user", "jo"}, {"password", "pw"}}, true, false},
        {"Kerberos profile", {{"profile", "Home"}}, true, true},
        {"login profile has no password", {{"profile", "Work"}}, true, false},
        {"profile with password", {{"profile", "Work"}, {"password", "pw"}, {"user", "jo"}}, true, true},
        {"unknown profile", {{"profile", "Nowhere"}}, false, false},
        {"proxy none in any case", {{"server", "s.example"}, {"user", "jo"}, {"password", "p"}, {"proxy", "NONE"}},
         true, true},
        {"link option", {{"server", "s.example"}, {"link", "x"}}, false, false},
    };
    for (const auto& c : cases) {
        Open();
        EXPECT_EQ(dialog->ApplyOptions(Options(c.options)), c.proceeds) << c.what;
        EXPECT_EQ(dialog->State().autoConnect, c.autoConnect) << c.what;
        EXPECT_EQ(dialog->TryAutoConnect(), c.autoConnect) << c.what;
    }
}

// A link names the server and the Kerberos service; the ticket goes only to the service's own host
// on its own, otherwise the user sees the dialog with the values and why.
TEST_F(DialogTest, ALinkCannotSendTheKerberosTicketToAnotherServer)
{
    Store(kTwoProfiles);
    const struct {
        const char* what;
        std::map<std::string, std::string> options;
        bool serverFromLink;
        bool serviceFromLink;
        bool autoConnect;
    } cases[] = {
        {"link, service of the server", {{"server", "s.example:4433"}, {"service", "HTTP/S.example@CORP"}}, true, true,
         true},
        {"link, service@host form", {{"server", "s.example"}, {"service", "corvane@s.example"}}, true, false, true},
        {"link server, another service", {{"server", "evil.test"}, {"service", "HTTP/config.example.org"}}, true,
         false, false},
        {"link service, another server", {{"server", "s.example"}, {"service", "HTTP/config.example.org"}}, false,
         true, false},
        {"link server with the Kerberos profile", {{"profile", "Home"}, {"server", "evil.test"}}, true, false, false},
        {"link service without host", {{"server", "s.example"}, {"service", "corvane"}}, false, true, false},
        {"command line, another service", {{"server", "evil.test"}, {"service", "HTTP/config.example.org"}}, false,
         false, true},
        {"link with a password login", {{"server", "evil.test"}, {"user", "jo"}, {"password", "pw"}}, true, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        AgentOptions options = Options(c.options);
        options.serverFromLink = c.serverFromLink;
        options.serviceFromLink = c.serviceFromLink;
        ExpectBox box(wxID_OK);
        if (c.autoConnect) {
            ASSERT_TRUE(dialog->ApplyOptions(options));
        } else {
            wxTEST_DIALOG(EXPECT_TRUE(dialog->ApplyOptions(options)), box);
            ASSERT_EQ(box.seen.size(), 1u);
            EXPECT_NE(box.seen[0].Find("Kerberos"), wxNOT_FOUND) << box.seen[0];
            EXPECT_TRUE(Control<wxTextCtrl>("server").IsEnabled());
            EXPECT_TRUE(Control<wxTextCtrl>("service").IsEnabled());
        }
        EXPECT_EQ(dialog->State().autoConnect, c.autoConnect);
        EXPECT_EQ(dialog->TryAutoConnect(), c.autoConnect);
    }
}

// After a run the server never answered, the dialog shows that run's password again, for the
// same server and user only.
TEST_F(DialogTest, KeepsThePasswordOfARunOnlyForItsServerAndUser)
{
    Store({{"Server", "s.example:4433"}, {"Username", "jo"}});
    const struct {
        const char* name;
        const char* server;
        const char* user;
        AuthMethod auth;
        const char* shown;
    } cases[] = {
        {"same server and user", "s.example:4433", "jo", AuthMethod::Password, "pw"},
        {"another user", "s.example:4433", "al", AuthMethod::Password, ""},
        {"another server", "t.example:4433", "jo", AuthMethod::Password, ""},
        {"a Kerberos run", "s.example:4433", "jo", AuthMethod::Kerberos, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionParameters previous;
        previous.server = c.server;
        previous.user = c.user;
        previous.auth = c.auth;
        previous.password.SetText("pw");
        Open();
        dialog->KeepPassword(previous);
        EXPECT_EQ(Control<wxTextCtrl>("password").GetValue(), c.shown);
    }
}

TEST_F(DialogTest, AutomaticConnectionAppliesTheParameters)
{
    Open();
    ASSERT_TRUE(dialog->ApplyOptions(
        Options({{"server", "s.example:4433"}, {"user", "jo"}, {"password", "pw"}, {"proxy", "p.example:3128"}})));
    ASSERT_TRUE(dialog->TryAutoConnect());
    const ConnectionParameters& parameters = dialog->Parameters();
    EXPECT_EQ(parameters.server, "s.example:4433");
    EXPECT_EQ(parameters.auth, AuthMethod::Password);
    EXPECT_EQ(parameters.user, "jo");
    EXPECT_TRUE(parameters.password.UnmaskedCopy().ToText() == "pw");
    EXPECT_TRUE(parameters.password.IsMasked());
    EXPECT_EQ(parameters.proxy.mode, ProxyMode::Manual);
    EXPECT_EQ(parameters.proxy.hostPort, "p.example:3128");
    EXPECT_EQ(StoredFile().find("pw\n"), std::string::npos);
}

// With command-line values in force only the record of the connection and its profile name
// reach the store, whatever the user changes in the dialog.
TEST_F(DialogTest, CommandLineValuesPersistOnlyTheRootRecord)
{
    Store(kTwoProfiles);
    Store({{"LanguageId", "78"}, {"Profiles/Stray/Server", "stray.example"}, {"CurrentProfile", "Work"}});
    const std::string before = StoredFile();
    Open();
    ASSERT_TRUE(dialog->ApplyOptions(Options({{"server", " cmd.example "}, {"user", "ann"}})));
    ASSERT_FALSE(dialog->TryAutoConnect());
    dialog->CallAfter([this] {
        Control<wxTextCtrl>("password").ChangeValue("pw");
        Control<wxChoice>("language").SetSelection(3);  // German
        Click("connect");
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);

    const std::string after = StoredFile();
    const auto section = [](const std::string& file, const std::string& name) {
        const size_t at = file.find("[" + name + "]");
        return at == std::string::npos ? std::string() : file.substr(at, file.find("\n[", at + 1) - at);
    };
    for (const char* group : {"Agent/Profiles/Work", "Agent/Profiles/Home", "Agent/Profiles/Stray"})
        EXPECT_EQ(section(after, group), section(before, group)) << group;
    EXPECT_NE(after.find("LanguageId=78"), std::string::npos) << after;
    wxConfigBase& stored = AgentSettings::Get()->Writable();
    EXPECT_EQ(stored.Read("Server"), "cmd.example") << "trimmed";
    EXPECT_EQ(stored.Read("Username"), "ann");
    EXPECT_EQ(stored.Read("CurrentProfile", "unset"), "");
}

// A stored language the dialog does not offer (another version's, or a hand-edited one) is
// kept as it was when the dialog saves.
TEST_F(DialogTest, UnknownStoredLanguageIsKept)
{
    Store({{"LanguageId", "1234"}});
    Open();
    ASSERT_TRUE(dialog->ApplyOptions(Options({{"server", "s.example"}, {"user", "ann"}})));
    ASSERT_FALSE(dialog->TryAutoConnect());
    dialog->CallAfter([this] {
        Control<wxTextCtrl>("password").ChangeValue("pw");
        Click("connect");
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_NE(StoredFile().find("LanguageId=1234"), std::string::npos) << StoredFile();
}

TEST_F(DialogTest, OpensWhereTheUserHasSomethingToDo)
{
    const struct {
        const char* what;
        std::map<std::string, std::string> stored;
        std::map<std::string, std::string> options;
        int page;
        const char* focus;
        bool serverEnabled;
    } cases[] = {
        {"nothing stored", {}, {}, ConnectDialog::kConnectionPage, "server", true},
        {"only a server given", {}, {{"server", "s.example"}}, ConnectDialog::kConnectionPage, "login", false},
        {"two stored profiles", kTwoProfiles, {}, ConnectDialog::kProfilesPage, "profiles", true},
        {"profiles locked by the command line", kTwoProfiles, {{"user", "jo"}}, ConnectDialog::kConnectionPage,
         "server", true},
    };
    for (const auto& c : cases) {
        Store(c.stored);
        Open();
        ShowOnScreen();
        ASSERT_TRUE(dialog->ApplyOptions(Options(c.options))) << c.what;
        SettleUntil([&] { return wxWindow::FindFocus() != nullptr && wxWindow::FindFocus()->GetName() == c.focus; });
        EXPECT_EQ(Page(), c.page) << c.what;
        wxWindow* focus = wxWindow::FindFocus();
        EXPECT_TRUE(focus != nullptr && focus->GetName() == c.focus)
            << c.what << ": " << (focus ? focus->GetName().ToStdString() : "nothing");
        EXPECT_EQ(Control<wxTextCtrl>("server").IsEnabled(), c.serverEnabled) << c.what;
        dialog.reset();
    }
}

TEST_F(DialogTest, TabMovesThroughTheAuthenticationChoice)
{
    Open();
    ShowOnScreen();
    wxUIActionSimulator keys;
    Control<wxTextCtrl>("server").SetFocus();
    Settle();
    const auto focusName = [] {
        wxWindow* focus = wxWindow::FindFocus();
        // The toolkit keeps the focus of a choice inside it, where FindFocus does not see it;
        // the steps before and after tell that it is the choice.
        return focus ? focus->GetName() : wxString("authentication");
    };
    // The focus once it has reached `expected`, or where it stays when it never does.
    const auto focusBecomes = [&](const wxString& expected) {
        SettleUntil([&] { return focusName() == expected; });
        return focusName();
    };
    keys.Char(WXK_TAB);
    EXPECT_EQ(focusBecomes("authentication"), "authentication");
    keys.Char(WXK_TAB);
    EXPECT_EQ(focusBecomes("login"), "login");
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(focusBecomes("authentication"), "authentication");
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(focusBecomes("server"), "server");

    ChooseAuthentication(1);
    Control<wxChoice>("authentication").SetFocus();
    Settle();
    keys.Char(WXK_TAB);
    EXPECT_EQ(focusBecomes("service"), "service");
    keys.Char(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(focusBecomes("authentication"), "authentication");
}

TEST_F(DialogTest, KerberosServiceFollowsTheServer)
{
    Store({{"Server", "kdc.example"}});
    Open();
    ShowOnScreen();
    ChooseAuthentication(1);
    EXPECT_EQ(Control<wxTextCtrl>("service").GetValue(), "corvane@kdc.example");

    auto& server = Control<wxTextCtrl>("server");
    server.SetFocus();
    server.SetInsertionPointEnd();
    Settle();
    wxUIActionSimulator keys;
    keys.Text(":88");
    SettleUntil([&] { return server.GetValue() == "kdc.example:88"; });
    EXPECT_EQ(server.GetValue(), "kdc.example:88");
    EXPECT_EQ(Control<wxTextCtrl>("service").GetValue(), "corvane@kdc.example") << "no KDC knows a port";
}

TEST_F(DialogTest, ServerIsTrimmedAndOnlyTheSelectedMethodIsTaken)
{
    Open();
    Control<wxTextCtrl>("server").ChangeValue("  s.example  ");
    Control<wxTextCtrl>("login").ChangeValue("jo");
    Control<wxTextCtrl>("service").ChangeValue("corvane@s.example");
    ASSERT_TRUE(dialog->TransferDataFromWindow());
    EXPECT_EQ(dialog->State().current.server, "s.example");
    EXPECT_EQ(dialog->State().current.user, "jo");
    EXPECT_TRUE(dialog->State().current.service.empty()) << "the hidden Kerberos page gives nothing";
}

// A URL copied from a browser, on the command line or in the field, names the server; what
// names none is refused with the reason.
TEST_F(DialogTest, PastedUrlIsTheServer)
{
    const struct {
        const char* text;
        const char* server;  // null: refused
    } cases[] = {
        {"https://s.example:4433/", "s.example:4433"},
        {"s.example:4433/", "s.example:4433"},
        {"https://s.example/", "s.example"},
        {"https://[2001:db8::7]:4433/", "[2001:db8::7]:4433"},
        {"s.example:44x3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Open();
        const AgentOptions options = Options({{"server", c.text}, {"user", "jo"}, {"password", "pw"}});
        if (c.server == nullptr) {
            ExpectBox box(wxID_OK);
            wxTEST_DIALOG(EXPECT_FALSE(dialog->ApplyOptions(options)), box);
            EXPECT_EQ(box.seen, std::vector<wxString>{"Invalid server name: 's.example:44x3': port contains non digit "
                                                      "characters"});
            continue;
        }
        ASSERT_TRUE(dialog->ApplyOptions(options));
        ASSERT_TRUE(dialog->TryAutoConnect());
        EXPECT_EQ(dialog->Parameters().server, c.server);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Open();
        Control<wxTextCtrl>("server").ChangeValue(c.text);
        if (c.server == nullptr) {
            ExpectBox box(wxID_OK);
            wxTEST_DIALOG(EXPECT_FALSE(dialog->Validate()), box);
            EXPECT_EQ(box.seen, std::vector<wxString>{"Invalid server name: port contains non digit characters"});
            continue;
        }
        ASSERT_TRUE(dialog->Validate());
        ASSERT_TRUE(dialog->TransferDataFromWindow());
        EXPECT_EQ(dialog->State().current.server, c.server);
    }
}

// -x as users paste it: a proxy URL gives the address, its credentials go to the connection
// and never into the stored record; a value the agent cannot use says why in a box.
TEST_F(DialogTest, ProxyOptionTakesUrlsAndExplainsRefusals)
{
    const struct {
        const char* text;
        const char* hostPort;  // null: refused with `box`
        const char* header;
        const char* box;
    } cases[] = {
        {"http://p.example:3128", "p.example:3128", "", nullptr},
        {"http://jo:Pw-9x@p.example:3128/", "p.example:3128", "Proxy-Authorization: Basic am86UHctOXg=\r\n", nullptr},
        {"socks5://p.example:1080", nullptr, nullptr,
         "Invalid proxy server: 'socks5://p.example:1080': socks5:// proxies are not supported, only http:// proxies"},
        {"no port", nullptr, nullptr, "Invalid proxy server: 'no port': no colon (:) found"},
        {"http://jo:Pw-9x@p.example:3128/x", nullptr, nullptr,
         "Invalid proxy server: 'http://jo:******@p.example:3128/x': a proxy is given by its host and port only, "
         "without a path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Open();
        const AgentOptions options =
            Options({{"server", "s.example"}, {"user", "jo"}, {"password", "pw"}, {"proxy", c.text}});
        if (c.hostPort == nullptr) {
            ExpectBox box(wxID_OK);
            wxTEST_DIALOG(EXPECT_FALSE(dialog->ApplyOptions(options)), box);
            EXPECT_EQ(box.seen, std::vector<wxString>{c.box});
            continue;
        }
        ASSERT_TRUE(dialog->ApplyOptions(options));
        EXPECT_EQ(Control<wxTextCtrl>("proxy").GetValue(), c.hostPort);
        ASSERT_TRUE(dialog->TryAutoConnect());
        EXPECT_EQ(dialog->Parameters().proxy.hostPort, c.hostPort);
        EXPECT_EQ(ProxyAuthorizationHeader(dialog->Parameters().proxy).ToText(), c.header);
        EXPECT_EQ(StoredFile().find("Pw-9x"), std::string::npos) << StoredFile();
    }
}

// Each language under its own name; the one the command line loaded is the one shown and the
// one Connect keeps, while the stored choice stays for the next start.
TEST_F(DialogTest, CommandLineLanguageIsShownAndKept)
{
    Store({{"LanguageId", "87"}});
    Open();
    auto& choice = Control<wxChoice>("language");
    ASSERT_EQ(choice.GetCount(), 5u);
    const std::vector<std::string> names = {"English", "Fran\u00e7ais", "Deutsch", "Nederlands"};
    for (unsigned i = 1; i < choice.GetCount(); ++i)
        EXPECT_EQ(choice.GetString(i).utf8_string(), names[i - 1]);
    EXPECT_EQ(choice.GetSelection(), 3) << "the stored German";

    std::vector<int> loaded;
    dialog->SetLanguageLoader([&loaded](int id) {
        loaded.push_back(id);
        return true;
    });
    ASSERT_TRUE(dialog->ApplyOptions(Options({{"locale", "fr"}})));
    EXPECT_EQ(choice.GetStringSelection().utf8_string(), "Fran\u00e7ais");
    dialog->CallAfter([this] {
        Control<wxTextCtrl>("server").ChangeValue("s.example");
        Control<wxTextCtrl>("login").ChangeValue("jo");
        Control<wxTextCtrl>("password").ChangeValue("pw");
        Click("connect");
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(loaded, std::vector<int>{78});
    EXPECT_NE(StoredFile().find("LanguageId=87"), std::string::npos) << StoredFile();

    // Chosen in the list, a language is stored as ever.
    Open();
    ASSERT_TRUE(dialog->ApplyOptions(Options({{"locale", "fr"}})));
    dialog->CallAfter([this] {
        Control<wxTextCtrl>("password").ChangeValue("pw");
        Control<wxChoice>("language").SetSelection(4);
        Click("connect");
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_NE(StoredFile().find("LanguageId=54"), std::string::npos) << StoredFile();
}

// Widened, the dialog keeps its banner centred over the pages.
TEST_F(DialogTest, WidenedDialogKeepsTheBannerCentred)
{
    Open();
    ShowOnScreen();
    const wxSize fitted = dialog->GetSize();
    dialog->SetSize(fitted.x + 360, fitted.y + 80);
    // The pages are laid out anew once the X server has told the new size.
    SettleUntil([&] { return Control<wxNotebook>("notebook").GetRect().width > fitted.x; });
    const wxRect banner = Control<wxWindow>("banner").GetRect();
    const wxRect pages = Control<wxNotebook>("notebook").GetRect();
    EXPECT_GT(pages.width, fitted.x) << "the pages take the new width";
    EXPECT_NEAR(banner.x + banner.width / 2, pages.x + pages.width / 2, 1);
    const wxRect server = Control<wxTextCtrl>("server").GetScreenRect();
    const wxRect page = Control<wxNotebook>("notebook").GetScreenRect();
    EXPECT_GT(server.GetRight(), page.x + page.width * 3 / 4) << "the server field grows with the page";
    EXPECT_TRUE(SavesPicture(*dialog, "connect-dialog-widened"));
}

TEST_F(DialogTest, AutoProxyShowsWhatTheSystemFinds)
{
    ScopedEnvironment env;
    for (const char* proxy : {"http://proxy.example:3128", ""}) {
        if (*proxy)
            env.Set("https_proxy", proxy);
        else
            env.Remove("https_proxy");
        Store({{"Server", "s.example"}, {"Proxy", "None"}});
        Open();
        ShowOnScreen();
        auto& field = Control<wxTextCtrl>("proxy");
        dynamic_cast<wxNotebook*>(wxWindow::FindWindowByName("notebook", dialog.get()))->SetSelection(2);
        Settle();
        EXPECT_FALSE(field.IsEnabled());
        auto& autoRadio = Control<wxRadioButton>("proxyAuto");
        autoRadio.SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, autoRadio.GetId());
        chosen.SetInt(1);
        autoRadio.ProcessWindowEvent(chosen);
        EXPECT_EQ(field.GetValue(), *proxy ? "proxy.example:3128" : "None");
        auto& manual = Control<wxRadioButton>("proxyManual");
        manual.SetValue(true);
        wxCommandEvent manualChosen(wxEVT_RADIOBUTTON, manual.GetId());
        manual.ProcessWindowEvent(manualChosen);
        EXPECT_TRUE(field.IsEnabled());
        if (!*proxy) {
            EXPECT_EQ(field.GetValue(), "") << "Manual clears the \"None\" of Auto";
        }
    }
}

TEST_F(DialogTest, ValidateNamesWhatIsMissing)
{
    Open();
    ShowOnScreen();
    ChooseAuthentication(1);
    Control<wxTextCtrl>("service").ChangeValue("");
    {
        ExpectBox box(wxID_OK);
        wxTEST_DIALOG(EXPECT_FALSE(dialog->Validate()), box);
        EXPECT_EQ(box.seen, std::vector<wxString>{"Service not specified (usually user@example.com)"});
    }
    Control<wxTextCtrl>("service").ChangeValue("corvane@s.example");
    Control<wxRadioButton>("proxyManual").SetValue(true);
    Control<wxTextCtrl>("proxy").ChangeValue("proxy.example");
    {
        ExpectBox box(wxID_OK);
        wxTEST_DIALOG(EXPECT_FALSE(dialog->Validate()), box);
        ASSERT_EQ(box.seen.size(), 1u);
        EXPECT_TRUE(box.seen[0].StartsWith("Invalid proxy server: ")) << box.seen[0];
        EXPECT_GT(box.seen[0].length(), wxString("Invalid proxy server: ").length()) << "the reason follows";
    }
    Control<wxTextCtrl>("proxy").ChangeValue("proxy.example:3128");
    EXPECT_TRUE(dialog->Validate());
}

TEST_F(DialogTest, WrongParametersAreNamedAndNothingIsApplied)
{
    const struct {
        const char* server;
        const char* user;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "jo", "pw", "Missing server name"},
        {"s.example", "", "pw", "Missing user name"},
        {"s.example", "jo", "", "Missing password"},
    };
    Open();
    for (const auto& c : cases) {
        ProfileRecord record;
        record.server = c.server;
        record.user = c.user;
        record.password.SetText(c.password);
        ExpectBox box(wxID_OK);
        wxTEST_DIALOG(EXPECT_FALSE(dialog->ApplyParameters(record)), box);
        EXPECT_EQ(box.seen, std::vector<wxString>{c.message});
        EXPECT_EQ(dialog->State().current.server, "");
        EXPECT_EQ(dialog->Parameters().server, "") << "a refused record is not applied";
    }
    EXPECT_EQ(StoredFile().find("CurrentProfile"), std::string::npos);
}

class ProfileButtons : public DialogTest {
protected:
    void SetUp() override
    {
        Store(kTwoProfiles);
        Open();
        ShowOnScreen();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const ProfileRecord& p : dialog->State().profiles)
            names.push_back(p.name.ToStdString());
        return names;
    }
    void Select(int index)
    {
        auto& list = Control<wxListBox>("profiles");
        list.SetSelection(index);
        wxCommandEvent selected(wxEVT_LISTBOX, list.GetId());
        selected.SetInt(index);
        list.ProcessWindowEvent(selected);
    }
};

TEST_F(ProfileButtons, NewWithAnExistingName)
{
    Control<wxTextCtrl>("server").ChangeValue("new.example");
    Control<wxTextCtrl>("login").ChangeValue("ann");
    {
        ExpectName name("Work");
        ExpectBox exists(wxID_CANCEL);
        wxTEST_DIALOG(Click("new"), name, exists);
        EXPECT_EQ(exists.seen[0], "Profile with name 'Work' already exists.\n\nDo you want to overwrite it?");
        EXPECT_EQ(AgentSettings::Get()->Writable().Read("Profiles/Work/Server"), "work.example");
    }
    {
        ExpectName first("Work");
        ExpectBox no(wxID_NO);
        ExpectName second("Lab");
        wxTEST_DIALOG(Click("new"), first, no, second);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Work", "Lab"}));
        EXPECT_EQ(AgentSettings::Get()->Writable().Read("Profiles/Lab/Server"), "new.example");
    }
    {
        ExpectName name("Home");
        ExpectBox yes(wxID_YES);
        wxTEST_DIALOG(Click("new"), name, yes);
        EXPECT_EQ(Names(), (std::vector<std::string>{"Home", "Work", "Lab"}));
        EXPECT_EQ(AgentSettings::Get()->Writable().Read("Profiles/Home/Username"), "ann");
        EXPECT_EQ(AgentSettings::Get()->Writable().Read("Profiles/Home/Auth"), "password");
    }
    {
        ExpectName cancelled(nullptr);
        wxTEST_DIALOG(Click("new"), cancelled);
        EXPECT_EQ(Names().size(), 3u);
    }
}

TEST_F(ProfileButtons, DeleteAsksFirst)
{
    Select(1);
    {
        ExpectBox no(wxID_NO);
        wxTEST_DIALOG(Click("delete"), no);
        EXPECT_EQ(no.seen[0], "Delete profile Work?");
        EXPECT_EQ(Names().size(), 2u);
    }
    Select(1);
    ExpectBox yes(wxID_YES);
    wxTEST_DIALOG(Click("delete"), yes);
    EXPECT_EQ(Names(), std::vector<std::string>{"Home"});
    EXPECT_EQ(StoredFile().find("work.example"), std::string::npos);
    EXPECT_FALSE(Control<wxButton>("delete").IsEnabled()) << "nothing is selected any more";
}

TEST_F(ProfileButtons, SaveKeepsTheProfileName)
{
    Select(0);
    Control<wxTextCtrl>("server").ChangeValue("changed.example");
    ExpectBox yes(wxID_YES);
    wxTEST_DIALOG(Click("save"), yes);
    EXPECT_EQ(yes.seen[0], "Save current settings in Home profile?");
    EXPECT_EQ(AgentSettings::Get()->Writable().Read("Profiles/Home/Server"), "changed.example");
    EXPECT_EQ(dialog->State().current.name, "Home");
    EXPECT_NE(Control<wxStaticText>("summary").GetLabel().Find("changed.example"), wxNOT_FOUND);
}

TEST_F(ProfileButtons, DoubleClickLoadsAProfile)
{
    auto& list = Control<wxListBox>("profiles");
    list.SetFocus();
    Settle();
    const wxRect screen = list.GetScreenRect();
    wxUIActionSimulator mouse;
    // The second row of the list: "Work".
    mouse.MouseMove(screen.x + screen.width / 3, screen.y + list.GetCharHeight() * 2 + list.GetCharHeight() / 2);
    Settle();
    mouse.MouseDblClick();
    SettleUntil([&] { return dialog->State().current.name == "Work"; });
    EXPECT_EQ(dialog->State().current.name, "Work");
    EXPECT_EQ(Control<wxTextCtrl>("server").GetValue(), "work.example");
    EXPECT_EQ(Page(), ConnectDialog::kConnectionPage);
}

TEST_F(ProfileButtons, EnterInTheListLoadsAndNotConnects)
{
    auto& list = Control<wxListBox>("profiles");
    Select(0);
    list.SetFocus();
    Settle();
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    // Loading the profile shows the connection page; a Connect press would close the dialog.
    SettleUntil([&] { return Page() == ConnectDialog::kConnectionPage || !dialog->IsShown(); });
    EXPECT_TRUE(dialog->IsShown()) << "Enter did not press Connect";
    EXPECT_EQ(dialog->State().current.name, "Home");
    EXPECT_EQ(Page(), ConnectDialog::kConnectionPage);
    EXPECT_EQ(dialog->GetDefaultItem(), &Control<wxButton>("connect")) << "Connect is the default again";
}

}  // namespace
