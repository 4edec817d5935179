// SPDX-License-Identifier: MIT
#include "settings/ProfileStore.h"

#include "support/SettingsScope.h"
#include "settings/AgentSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/config.h>

#include <map>
#include <string>

namespace {

// Members are initialized in declaration order, so `scope` exists before `settings` and `store`
// are bound to the AgentSettings instance; each test therefore works on the settings of its own
// scope.
class ProfileStoreTest : public testing::Test {
protected:
    SettingsScope scope;
    AgentSettings& settings = *AgentSettings::Get();
    ProfileStore store{settings};

    // Puts raw key/value pairs straight into the writable configuration, converted from UTF-8, so
    // tests can set up stored state without going through ProfileStore.
    void Write(const std::map<std::string, std::string>& values)
    {
        for (const auto& [key, value] : values)
            settings.Writable().Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
    }

    // Flushes first so the file on disk holds every pending write, then returns its raw text from
    // the scope's directory; tests search it for text that must not be stored.
    std::string StoredFile()
    {
        EXPECT_TRUE(settings.Flush());
        return ReadFile(scope.Dir() / "config/Halvorn/Corvane.conf");
    }

    // Only these four fields are set; password, proxy mode and proxy text keep their defaults.
    static ProfileRecord Record(const char* name, const char* server, const char* user, const char* service)
    {
        ProfileRecord record;
        record.name = name;
        record.server = server;
        record.user = user;
        record.service = service;
        return record;
    }
};

// Names with '/' or '~' must map to a single group level: '~' is doubled and '/' becomes '~', so
// "a/b" gives "a~b" and "~/x/" gives "~~~x~". Reading the start values back must restore each
// original name and the language id.
TEST_F(ProfileStoreTest, NamesNeverOpenSubGroups)
{
    const struct {
        const char* name;
        const char* group;
    } cases[] = {{"a/b", "a~b"}, {"a~b", "a~~b"}, {"~/x/", "~~~x~"}};
    ProfileList profiles;
    for (const auto& c : cases)
        profiles.push_back(Record(c.name, "srv.example", "jo", ""));
    store.SaveProfiles(profiles, 78);

    ASSERT_TRUE(settings.Flush());
    const wxArrayString groups = settings.ListGroups("Profiles");
    // Exactly three groups show that no name was split into sub-groups or merged with another; the
    // loop compares by index, so the groups are expected in the order they were saved.
    ASSERT_EQ(groups.size(), 3u);
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i], wxString(cases[i].group));
        EXPECT_EQ(ProfileStore::BasePath(cases[i].name), "Profiles/" + wxString(cases[i].group) + "/");
    }
    const StartValues values = store.ReadStartValues();
    ASSERT_EQ(values.profiles.size(), 3u);
    for (size_t i = 0; i < values.profiles.size(); ++i)
        EXPECT_EQ(values.profiles[i].name, wxString(cases[i].name));
    EXPECT_EQ(values.languageId, 78);
}

// LoadRecord over a record that already holds values. The auth text is matched exactly: "password"
// loads the stored user and keeps the held service, "kerberos" loads the stored service and keeps
// the held user, and any other text ("Kerberos", empty) loads neither. Proxy text "Auto" or "auto"
// gives Automatic, "NONE" gives None, empty gives Manual with no text, and a host:port gives
// Manual with that text.
TEST_F(ProfileStoreTest, LoadRecordReadsAuthAndProxyAsStored)
{
    const struct {
        const char* auth;
        const char* proxy;
        const char* user;
        const char* service;
        ProxyMode mode;
        const char* proxyText;
    } cases[] = {
        {"password", "Auto", "stored-user", "held-service", ProxyMode::Automatic, ""},
        {"kerberos", "auto", "held-user", "stored-service", ProxyMode::Automatic, ""},
        // Only the exact words choose a method: the record keeps what it held.
        {"Kerberos", "NONE", "held-user", "held-service", ProxyMode::None, ""},
        {"", "", "held-user", "held-service", ProxyMode::Manual, ""},
        {"password", "proxy.example:3128", "stored-user", "held-service", ProxyMode::Manual,
         "proxy.example:3128"},
    };
    for (const auto& c : cases) {
        // The same keys under "P" are rewritten on each pass, so every case fully replaces the
        // previous case's stored values.
        Write({{"P/Auth", c.auth}, {"P/Proxy", c.proxy}, {"P/Username", "stored-user"},
               {"P/Krb5Service", "stored-service"}, {"P/Server", "srv.example"}});
        ProfileRecord record = Record("", "", "held-user", "held-service");
        // The expected proxy text is never "left over", so LoadRecord must replace it in every
        // case, not only when it stores a manual address.
        record.proxyText = "left over";
        store.LoadRecord(record, "P");
        EXPECT_EQ(record.user, wxString(c.user)) << c.auth;
        EXPECT_EQ(record.service, wxString(c.service)) << c.auth;
        EXPECT_EQ(record.proxyMode, c.mode) << c.proxy;
        EXPECT_EQ(record.proxyText, wxString(c.proxyText)) << c.proxy;
        EXPECT_EQ(record.server, "srv.example");
    }
}

// A group with no keys at all still overwrites the record: name and server become empty and the
// proxy mode goes back to Automatic, so absent keys mean defaults, not "keep what was there".
TEST_F(ProfileStoreTest, AbsentKeysGiveDefaults)
{
    ProfileRecord record = Record("x", "y", "", "");
    record.proxyMode = ProxyMode::None;
    store.LoadRecord(record, "Nothing/Here");
    EXPECT_TRUE(record.name.empty());
    EXPECT_TRUE(record.server.empty());
    EXPECT_EQ(record.proxyMode, ProxyMode::Automatic);
}

// The record with a user name is saved as password auth and the one without as kerberos, and only
// that method's fields are written. An empty base path writes at the root without ProfileName or
// Username, a None proxy is stored as the word "None", and the password text must appear nowhere
// in the flushed file.
TEST_F(ProfileStoreTest, SaveRecordWritesTheFormOnlyAndNeverThePassword)
{
    ProfileRecord login = Record("Work", "srv.example:4433", "jo", "corvane@srv.example");
    login.password.SetText("s3cret-pw");
    login.proxyMode = ProxyMode::Manual;
    login.proxyText = "proxy.example:8080";
    // The base name "Work" maps to the keys under "Profiles/Work/", as the reads below show.
    store.SaveRecord(login, "Work");
    ProfileRecord kerberos = Record("Root", "kdc.example", "", "corvane@kdc.example");
    kerberos.proxyMode = ProxyMode::None;
    store.SaveRecord(kerberos, "");

    wxConfigBase& out = settings.Writable();
    EXPECT_EQ(out.Read("Profiles/Work/Auth"), "password");
    EXPECT_EQ(out.Read("Profiles/Work/Username"), "jo");
    EXPECT_EQ(out.Read("Profiles/Work/ProfileName"), "Work");
    EXPECT_EQ(out.Read("Profiles/Work/Proxy"), "proxy.example:8080");
    EXPECT_FALSE(out.HasEntry("Profiles/Work/Krb5Service")) << "a login record keeps no service";
    EXPECT_EQ(out.Read("Auth"), "kerberos");
    EXPECT_EQ(out.Read("Krb5Service"), "corvane@kdc.example");
    EXPECT_EQ(out.Read("Proxy"), "None");
    EXPECT_FALSE(out.HasEntry("ProfileName")) << "the root record carries no name";
    EXPECT_FALSE(out.HasEntry("Username"));
    EXPECT_EQ(StoredFile().find("s3cret-pw"), std::string::npos);
}

// SaveProfiles drops any stored group that is not in the new list: the "Old" group must vanish
// both from the start values and from the file on disk.
TEST_F(ProfileStoreTest, SaveProfilesReplacesTheWholeGroup)
{
    Write({{"Profiles/Old/ProfileName", "Old"}, {"Profiles/Old/Server", "old.example"}});
    store.SaveProfiles({Record("New", "new.example", "jo", "")}, 87);
    const StartValues values = store.ReadStartValues();
    ASSERT_EQ(values.profiles.size(), 1u);
    EXPECT_EQ(values.profiles[0].name, "New");
    EXPECT_EQ(StoredFile().find("old.example"), std::string::npos);
}

// What the dialog starts with, from what an earlier run stored.
TEST(ProfileStoreStart, ChoosingTheCurrentRecord)
{
    // Every case starts from this stored "Work" profile; the case's own keys are written after it.
    const std::map<std::string, std::string> work = {{"Profiles/Work/ProfileName", "Work"},
                                                     {"Profiles/Work/Server", "work.example"},
                                                     {"Profiles/Work/Username", "jo"}};
    // Each row gives root-level keys and the expected profile list and current record. When the
    // root matches the profile named by CurrentProfile, the current record takes that name; when
    // it differs or no CurrentProfile is stored, the current record stays unnamed with the root's
    // server. A root ProfileName that no profile uses joins the list, one that clashes stays
    // unnamed, and a group without a ProfileName key is not listed.
    const struct {
        const char* what;
        std::map<std::string, std::string> stored;
        std::vector<std::string> names;  // the profile list
        const char* currentName;
        const char* currentServer;
    } cases[] = {
        {"root equals the current profile", {{"CurrentProfile", "Work"}, {"Server", "work.example"}, {"Username", "jo"}},
         {"Work"}, "Work", "work.example"},
        {"root differs from the current profile",
         {{"CurrentProfile", "Work"}, {"Server", "other.example"}, {"Username", "jo"}}, {"Work"}, "", "other.example"},
        {"no current profile", {{"Server", "root.example"}}, {"Work"}, "", "root.example"},
        {"named root joins the list", {{"CurrentProfile", "Gone"}, {"ProfileName", "Legacy"}, {"Server", "l.example"}},
         {"Work", "Legacy"}, "", ""},
        {"named root clashing with a profile stays unnamed", {{"ProfileName", "Work"}, {"Server", "clash.example"}},
         {"Work"}, "", "clash.example"},
        {"group without ProfileName is ignored", {{"Profiles/Stray/Server", "stray.example"}}, {"Work"}, "", ""},
        {"unnamed profile group becomes current",
         {{"Profiles/Blank/ProfileName", ""}, {"Profiles/Blank/Server", "blank.example"}}, {"Work"}, "", ""},
    };
    for (const auto& c : cases) {
        // A new scope for each row, so the keys of one row do not carry over into the next.
        SettingsScope scope;
        for (const auto& values : {work, c.stored}) {
            for (const auto& [key, value] : values)
                AgentSettings::Get()->Writable().Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
        }
        // A fresh store bound to this row's settings reads what the dialog would start with.
        const StartValues values = ProfileStore(*AgentSettings::Get()).ReadStartValues();
        std::vector<std::string> names;
        for (const ProfileRecord& p : values.profiles)
            names.push_back(p.name.ToStdString());
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(values.current.name, wxString(c.currentName)) << c.what;
        EXPECT_EQ(values.current.server, wxString(c.currentServer)) << c.what;
    }
}

// What a connection takes of a record: the form decides the method, and only that method's
// fields travel.
TEST(ProfileRecordParameters, TheFormDecidesWhatTravels)
{
    // The login record also carries a service, yet only password fields travel; the kerberos
    // record has no user, so it gets Kerberos auth with its service. Its "left over" proxy text
    // does not travel because Automatic mode leaves the host and port empty.
    ProfileRecord login;
    login.server = "srv.example:4433";
    login.user = "jo";
    login.password.SetText("pw");
    login.service = "HTTP@srv.example";
    login.proxyMode = ProxyMode::Manual;
    login.proxyText = "proxy.example:3128";
    ProfileRecord kerberos;
    kerberos.server = "srv.example";
    kerberos.service = "HTTP@srv.example";
    kerberos.proxyMode = ProxyMode::Automatic;
    kerberos.proxyText = "left over";

    const ConnectionParameters byPassword = login.ToParameters();
    EXPECT_EQ(byPassword.auth, AuthMethod::Password);
    EXPECT_EQ(byPassword.server, "srv.example:4433");
    EXPECT_EQ(byPassword.user, "jo");
    EXPECT_TRUE(byPassword.password.Equals(login.password));
    EXPECT_TRUE(byPassword.kerberosService.empty());
    EXPECT_EQ(byPassword.proxy.hostPort, "proxy.example:3128");
    EXPECT_TRUE(byPassword.proxy.InUse());

    const ConnectionParameters byTicket = kerberos.ToParameters();
    EXPECT_EQ(byTicket.auth, AuthMethod::Kerberos);
    EXPECT_EQ(byTicket.kerberosService, "HTTP@srv.example");
    EXPECT_TRUE(byTicket.user.empty() && byTicket.password.IsEmpty());
    EXPECT_TRUE(byTicket.proxy.hostPort.empty()) << "automatic mode is resolved when applied, not here";
}

}  // namespace
