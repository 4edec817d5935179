// SPDX-License-Identifier: MIT
#include "TlsFixture.h"

#include "platform/sockets.h"

#include <cstdlib>
#include <filesystem>

TlsFixture::TlsFixture()
{
    InitSocketLayer();
    std::filesystem::create_directories(dir / "no-authorities");
    TrustOnly("");
    env.Set("SSL_CERT_DIR", dir / "no-authorities");
}

TlsFixture::~TlsFixture()
{
    hook.CheckUnmetExpectations();
}

void TlsFixture::TrustOnly(const std::string& rootPem)
{
    const std::string path = dir / "authorities.pem";
    WriteFile(path, rootPem);
    env.Set("SSL_CERT_FILE", path);
}

void TlsFixture::TrustServer(const std::string& server, const std::string& fingerprint)
{
    StoreFingerprints(server, fingerprint);
}

void TlsFixture::StoreFingerprints(const std::string& server, const std::string& text)
{
    ASSERT_TRUE(task.fingerprints.Write(wxString::FromUTF8(server), wxString::FromUTF8(text)));
}

std::string TlsFixture::StoredFingerprints(const std::string& server)
{
    return task.fingerprints.Text(server);
}

std::string FirstError(const RecordingTask& task)
{
    if (task.errors.empty())
        return "none";
    return std::to_string(static_cast<int>(task.errors.front().first)) + " " + task.errors.front().second;
}
