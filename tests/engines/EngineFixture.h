// SPDX-License-Identifier: MIT
// The agent's IPC service and its programs on real sockets in a temporary directory, with the
// reference engine host as browser and engine program. URL routing is the one part played by
// the test: it records what the commands asked for.
#pragma once

#include "config/AgentConfiguration.h"
#include "engines/SingleInstance.h"
#include "engines/UrlRouting.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestApp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <wx/event.h>
#include <wx/evtloop.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct RecordingRouting : UrlRouting {
    bool OpenUrl(const OpenUrlRequest& request) override
    {
        requests.push_back(request);
        if (onOpenUrl)
            onOpenUrl();
        return answer;
    }
    bool OpenBrowser() override
    {
        ++browserOpens;
        return answer;
    }
    bool HasOpenSessions() const override { return openSessions; }
    void OnBrowserAck() override
    {
        ++acks;
        if (onAck)
            onAck();
    }

    std::vector<OpenUrlRequest> requests;
    int browserOpens = 0;
    int acks = 0;
    bool openSessions = false;
    bool answer = true;
    std::function<void()> onOpenUrl;
    std::function<void()> onAck;
};

class EngineFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The agent's service in `runtime` (default: a fresh private directory).
    void StartService();
    std::string RuntimeDir() const { return root / "run/corvane"; }

    // Runs `work` on a thread of its own while this one runs the event loop until it returns: a
    // request waits for its answer without running the loop, so a service of this process can
    // only answer one sent from elsewhere.
    template <typename Work>
    static auto FromAnotherThread(Work work)
    {
        std::optional<decltype(work())> result;
        std::atomic<bool> finished{false};
        std::thread thread([&] {
            result = work();
            finished = true;
        });
        EXPECT_TRUE(RunEventLoopUntil([&] { return finished.load(); }, 120));
        thread.join();
        return *result;
    }

    // A request on its own connection, as another program sends it; the receiver's answer.
    bool Send(const std::string& service, const std::string& topic, const std::string& payload);
    bool SendToAgent(const std::string& topic, const std::string& payload)
    {
        return Send(ipc->ServiceName().utf8_string(), topic, payload);
    }

    // The engine host with `args`, logging to `log`, as a JSON array of strings.
    static std::string HostCommand(const std::string& log, const std::vector<std::string>& args = {});
    // A configuration read from `document`.
    std::unique_ptr<AgentConfiguration> Configuration(const std::string& document);

    // Runs the event loop until the host log at `path` has a line with `topic`.
    static bool WaitForTopic(const std::string& path, const std::string& topic);
    // The commands of `topic` in the host log at `path`.
    static std::vector<nlohmann::json> Topics(const std::string& path, const std::string& topic);

    LogCapture log;
    TempDir root;
    RecordingRouting routing;
    std::unique_ptr<SingleInstance> ipc;
};
