// SPDX-License-Identifier: MIT
// The real agent signing on with Kerberos: the user's ticket from a real MIT KDC, accepted by
// the development server through its keytab, with no password asked and no ticket in the log;
// and without credentials, the authentication error and no offer of the backup.
#include "support/AgentWindows.h"
#include "support/KerberosRealm.h"
#include "support/PrivateHome.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/DevServerHarness.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr double kRunSeconds = 120;

class KerberosSignOn : public testing::Test {
protected:
    void SetUp() override
    {
        MakePrivateHome(home);
        fs::copy(std::string(CORVANE_BUILD_DIR) + "/demo", content, fs::copy_options::recursive);
        server = std::make_unique<DevServer>(serverDir, std::vector<std::string>{
                                                            "--content", content, "--keytab", realm.ServiceKeytab()});
        ASSERT_TRUE(server->Started()) << server->Output();
        WriteFile(home / "config/Halvorn/Corvane.conf",
                  "[Agent/ServerFingerprint]\n" + ServerName() + "=" + server->Fingerprint() + "\n");
    }

    std::map<std::string, std::string> Environment() const
    {
        auto env = PrivateHomeEnvironment(home);
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy"})
            env[name] = "\x01";
        return env;
    }

    std::string ServerName() const { return "127.0.0.1:" + std::to_string(server->Port()); }
    std::vector<std::string> AgentArgs() const
    {
        return {BuiltProgram("corvane-agent"), "-O", "-s", ServerName(), "--service", "corvane@localhost"};
    }

    std::string LogPath() const { return home / "data/Corvane/data/agent.log"; }
    std::string Log() const { return Exists(LogPath()) ? ReadFile(LogPath()) : std::string(); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // One run from a fresh log.
    std::unique_ptr<BackgroundProcess> StartAgent()
    {
        fs::remove(LogPath());
        return std::make_unique<BackgroundProcess>(AgentArgs(), Environment(), home / "agent.out");
    }

    KerberosRealm realm;
    TempDir home;
    TempDir serverDir;
    std::string content = home / "content";
    std::unique_ptr<DevServer> server;
};

TEST_F(KerberosSignOn, TicketFromTheLoginSignsOnAndCredentialsLaterMissingFailWithoutBackup)
{
    realm.Kinit();
    auto agent = StartAgent();
    ASSERT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
        return Logged("CKwTask: event 510/0") || !agent->Running();
    })) << Log();
    EXPECT_TRUE(Logged("configuration installed")) << Log();
    EXPECT_TRUE(agent->Running());
    // The end of the run is logged by the worker before the window thread closes the splash;
    // a password dialog would stay on screen, the splash does not.
    EXPECT_TRUE(WaitFor("splash closed", 20, [&] { return VisibleDialogs(agent->Pid()).empty(); }))
        << "no password dialog";
    EXPECT_EQ(agent->Stop(SIGTERM).signal, 0);
    EXPECT_NE(server->Output().find("accepted from '" + realm.UserPrincipal() + "'"), std::string::npos)
        << server->Output();
    EXPECT_TRUE(Logged(">> AUTH KRB5 corvane@localhost ******")) << Log();
    // Every krb5 initial context token starts with these characters in Base64.
    EXPECT_EQ(Log().find("YII"), std::string::npos) << Log();

    // The backup of that run exists, yet an authentication failure does not offer it: the
    // error is shown once and the agent, told what to connect to, ends.
    realm.Kdestroy();
    agent = StartAgent();
    // The one error box, told from the splash by its title.
    const std::string errorBox = AwaitTitledDialog(*agent, "Corvane Error", kRunSeconds);
    ASSERT_FALSE(errorBox.empty()) << "the agent ended without a message: " << Log();
    EXPECT_TRUE(Logged("CKwTask: event 504/4")) << Log();
    EXPECT_TRUE(Logged("IOError: Could not get kerberos ticket: ")) << Log();
    EXPECT_TRUE(Logged("No Kerberos credentials available")) << Log();
    ASSERT_TRUE(IsDrawn(errorBox));
    RunProgram({"xdotool", "windowfocus", "--sync", errorBox, "key", "Return"});
    ASSERT_TRUE(WaitFor("exit", kRunSeconds, [&] { return !agent->Running(); })) << Log();
    EXPECT_EQ(agent->Stop(SIGTERM).signal, 0);
    EXPECT_FALSE(Logged("Loading backup configuration")) << Log();
    EXPECT_FALSE(Logged("configuration installed")) << Log();
}

}  // namespace
