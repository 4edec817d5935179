// SPDX-License-Identifier: MIT
// A new user's first start, through the real agent on the test's X server: the certificate
// review and the challenge prompt, and the progress window around them.
#include "e2e/AgentRunHome.h"

#include "support/AgentWindows.h"
#include "support/Bytes.h"
#include "support/Process.h"
#include "support/WindowCapture.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr double kRunSeconds = 120;
constexpr char kSplashTitle[] = "Corvane loading...";
constexpr char kChallengeAnswer[] = "123456";

class FirstStart : public testing::Test {
protected:
    // A server whose configuration reply never comes, so the run waits with its progress window
    // up; `users` replaces the content's user table.
    void StartSlowServer(const std::string& users)
    {
        WriteFile(run.content + "/users.json", users);
        ASSERT_TRUE(run.StartServer({"--fault", "GET KW-CONFIG=stall:600000"})) << run.server->Output();
    }

    // As on a fresh home: no certificate accepted yet.
    void ForgetCertificate() const { WriteFile(run.home / "config/Halvorn/Corvane.conf", "[Agent]\nShowNotifications=0\n"); }

    std::string StoredSettings() const { return ReadFile(run.home / "config/Halvorn/Corvane.conf"); }

    // The agent's visible window titled `title` once it is drawn, else empty text.
    std::string WaitForWindow(BackgroundProcess& agent, const std::string& title) const
    {
        std::string window;
        EXPECT_TRUE(WaitFor(title, kRunSeconds, [&] {
            window = TitledDialog(agent.Pid(), title);
            return !window.empty() || !agent.Running();
        })) << run.Log();
        if (window.empty() || !IsDrawn(window))
            return std::string();
        return window;
    }

    std::string ReviewTitle() const { return run.ServerName() + " - Review SSL certificate"; }

    AgentRunHome run;
};

// After each prompt the run goes on with its progress window on screen again, whether the
// prompt came before any progress had been shown (the certificate) or in the middle of the
// run (the challenge).
TEST_F(FirstStart, ProgressWindowReturnsAfterEachPrompt)
{
    const struct {
        const char* name;
        bool knownCertificate;
        const char* login;
        std::string title;  // empty: the certificate review's
        std::vector<std::vector<std::string>> answer;  // xdotool commands after focusing the prompt
    } cases[] = {
        {"certificate review", false, "demo", "", {{"key", "alt+y"}}},
        {"challenge", true, "otp", "Challenge", {{"type", "--delay", "20", kChallengeAnswer}, {"key", "Return"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartSlowServer(std::string(R"({"demo": {"password": ")") + AgentRunHome::kPassword +
                        R"("}, "otp": {"password": ")" + AgentRunHome::kPassword +
                        R"(", "challenges": [{"prompt": "Code from your token:", "answer": ")" + kChallengeAnswer +
                        "\"}]}}");
        if (!c.knownCertificate)
            ForgetCertificate();
        run.ClearLog();
        BackgroundProcess agent({BuiltProgram("corvane-agent"), "-O", "-s", run.ServerName(), "-l", c.login, "-w",
                                 AgentRunHome::kPassword},
                                run.Environment(), run.home / "agent.out");
        const std::string title = c.title.empty() ? ReviewTitle() : c.title;
        const std::string prompt = WaitForWindow(agent, title);
        ASSERT_FALSE(prompt.empty()) << "no prompt: " << run.Log();
        EXPECT_EQ(TitledDialog(agent.Pid(), kSplashTitle), "") << "the progress window hides behind no prompt";
        RunProgram({"xdotool", "windowfocus", "--sync", prompt});
        for (std::vector<std::string> command : c.answer) {
            command.insert(command.begin(), "xdotool");
            RunProgram(command);
        }
        ASSERT_TRUE(WaitFor("configuration asked", kRunSeconds, [&] {
            return run.Logged(">> GET KW-CONFIG") || !agent.Running();
        })) << run.Log();
        std::string splash;
        EXPECT_TRUE(WaitFor("progress window", kRunSeconds, [&] {
            splash = TitledDialog(agent.Pid(), kSplashTitle);
            return !splash.empty();
        })) << "no progress window after the prompt: " << run.Log();
        if (!splash.empty()) {
            EXPECT_TRUE(SavesWindowPicture(splash, std::string("first-start-progress-after-") + c.login));
        }
        const ProcessResult ended = agent.Stop(SIGTERM);
        EXPECT_EQ(ended.signal, 0) << ReadFile(run.home / "agent.out");
    }
}

// Enter on the review refuses the certificate: nothing is stored and the run connects no further.
TEST_F(FirstStart, EnterOnTheCertificateReviewRefuses)
{
    StartSlowServer(std::string(R"({"demo": {"password": ")") + AgentRunHome::kPassword + "\"}}");
    ForgetCertificate();
    run.ClearLog();
    BackgroundProcess agent(run.AgentArgs(), run.Environment(), run.home / "agent.out");
    const std::string review = WaitForWindow(agent, ReviewTitle());
    ASSERT_FALSE(review.empty()) << run.Log();
    EXPECT_TRUE(SavesWindowPicture(review, "first-start-certificate-review"));
    RunProgram({"xdotool", "windowfocus", "--sync", review, "key", "Return"});
    ASSERT_TRUE(WaitFor("review answered", kRunSeconds, [&] {
        return TitledDialog(agent.Pid(), ReviewTitle()).empty() || !agent.Running();
    }));
    ASSERT_TRUE(WaitFor("end of run", kRunSeconds, [&] {
        return run.Logged("CKwTask: event 510/0") || !agent.Running();
    })) << run.Log();
    EXPECT_FALSE(run.Logged(">> AUTH")) << run.Log();
    EXPECT_EQ(StoredSettings().find(run.server->Fingerprint()), std::string::npos) << StoredSettings();
    agent.Stop(SIGTERM);
}

}  // namespace
