// SPDX-License-Identifier: MIT
#include "EngineFixture.h"

#include "config/CacheStateFile.h"
#include "engines/IpcRequest.h"
#include "engines/IpcServiceNames.h"
#include "settings/AgentPaths.h"
#include "support/HostLog.h"
#include "support/Process.h"
#include "support/TestApp.h"

#include <wx/evtloop.h>

#include <filesystem>

namespace {

// Upper bound, in seconds, for how long WaitForTopic runs the event loop; it matches the limit
// FromAnotherThread passes in the header.
constexpr double kWaitSeconds = 120;

}  // namespace

void EngineFixture::SetUp()
{
    // Portable mode below the temporary directory: every directory kind resolves inside it.
    std::filesystem::create_directories(root / "program");
    WriteFile(root / "program/portable-flag", "");
    AgentPaths::Get().ResetForTests(root / "program");
}

void EngineFixture::TearDown()
{
    // The service is dropped before the paths are reset, the reverse of the order in which SetUp
    // and StartService set them up.
    ipc.reset();
    AgentPaths::Get().ResetForTests();
}

void EngineFixture::StartService()
{
    ipc = std::make_unique<SingleInstance>();
    // The lock file and runtime directory both sit under the temporary root. The routing member is
    // handed over, so every URL the service routes lands in its recorded requests.
    ipc->CreateService({root / "lock", RuntimeDir(), LoginName()}, routing);
}

bool EngineFixture::Send(const std::string& service, const std::string& topic, const std::string& payload)
{
    // Capturing by reference holds up because FromAnotherThread joins the worker thread before it
    // returns.
    return FromAnotherThread(
        [&] { return SendIpcRequest(wxString::FromUTF8(service), wxString::FromUTF8(topic), wxString::FromUTF8(payload)); });
}

std::string EngineFixture::HostCommand(const std::string& log, const std::vector<std::string>& args)
{
    // The command is a JSON array with the host and its log first. For example, args
    // {"--key","own"} give ["<host>","--log","<log>","--key","own"].
    nlohmann::json command = {BuiltProgram("corvane-engine-host"), "--log", log};
    for (const std::string& arg : args)
        command.push_back(arg);
    return command.dump();
}

std::unique_ptr<AgentConfiguration> EngineFixture::Configuration(const std::string& document)
{
    wxMemoryBuffer bytes;
    bytes.AppendData(document.data(), document.size());
    NoCacheState none;
    auto configuration = AgentConfiguration::FromDocument(bytes, none);
    // EXPECT, not ASSERT: a document that is not configured still returns its configuration, and
    // the failure message shows the document.
    EXPECT_TRUE(configuration->configured) << document;
    return configuration;
}

std::vector<nlohmann::json> EngineFixture::Topics(const std::string& path, const std::string& topic)
{
    return HostLogTopic(path, topic);
}

bool EngineFixture::WaitForTopic(const std::string& path, const std::string& topic)
{
    // The log is read afresh on each check. The result is true once any line of the topic exists,
    // and false after kWaitSeconds.
    return RunEventLoopUntil([&] { return !Topics(path, topic).empty(); }, kWaitSeconds);
}
