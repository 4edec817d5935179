// SPDX-License-Identifier: MIT
#include "TlsFixture.h"

#include "net/ProxySettings.h"
#include "net/ServerFingerprints.h"
#include "platform/sockets.h"
#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"

#include <wx/config.h>

#include <cstdlib>
#include <filesystem>

TlsFixture::TlsFixture()
{
    InitSocketLayer();
    std::filesystem::create_directories(dir / "program");
    std::filesystem::create_directories(dir / "no-authorities");
    AgentPaths::Get().ResetForTests(dir / "program");
    AgentPaths::Get().SetConfigFile(dir / "agent.conf");
    AgentSettings::Create();
    ProxySettings::Get().Reset();
    EXPECT_TRUE(ProxySettings::Get().SetProxy(ProxySettings::kNone, ""));
    TrustOnly("");
    env.Set("SSL_CERT_DIR", dir / "no-authorities");
}

TlsFixture::~TlsFixture()
{
    hook.CheckUnmetExpectations();
    AgentSettings::Destroy();
    AgentPaths::Get().ResetForTests();
    ProxySettings::Get().Reset();
}

void TlsFixture::TrustOnly(const std::string& rootPem)
{
    const std::string path = dir / "authorities.pem";
    WriteFile(path, rootPem);
    env.Set("SSL_CERT_FILE", path);
}

void TlsFixture::ConfigureServer(const std::string& server)
{
    ASSERT_TRUE(AgentSettings::Get()->SetServer(wxString::FromUTF8(server)));
}

void TlsFixture::TrustServer(const std::string& server, const std::string& fingerprint)
{
    ConfigureServer(server);
    StoreFingerprints(server, fingerprint);
}

void TlsFixture::StoreFingerprints(const std::string& server, const std::string& text)
{
    ASSERT_TRUE(ServerFingerprints::Write(wxString::FromUTF8(server), wxString::FromUTF8(text)));
}

std::string TlsFixture::StoredFingerprints(const std::string& server)
{
    return std::string(ServerFingerprints::Read(wxString::FromUTF8(server)).utf8_str());
}

void TlsFixture::WriteSetting(const std::string& key, long value)
{
    AgentSettings::Get()->Writable().Write(wxString::FromUTF8(key), value);
    AgentSettings::Get()->Flush();
}

std::string FirstError(const RecordingTask& task)
{
    if (task.errors.empty())
        return "none";
    return std::to_string(task.errors.front().first) + " " + task.errors.front().second;
}
