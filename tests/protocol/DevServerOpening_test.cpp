// SPDX-License-Identifier: MIT
// The whole opening against the real development server over TLS: each authentication method,
// the server's refusals and faults, and the exact framing cases through its scripted mode.
#include "ProtoTestSupport.h"

#include "protocol/KerberosTicket.h"
#include "support/LogCapture.h"
#include "support/DevServerHarness.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool HasIpv6Loopback()
{
    // A socket that cannot even be created means no IPv6, and the test is skipped.
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    // The zeroed address gives port 0, so any free port will do. Success means ::1 is configured.
    // The socket is closed either way.
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool Base64Ticket(const wxString&, SensitiveValue& ticket, wxString&)
{
    // Returns a fixed ticket text whatever service is asked for, leaves the error text untouched
    // and always succeeds.
    ticket.SetText("YIIBkwYJKoZIhvcSAQICAQBuggGCMIIBfqADAgEFoQMCAQ6iBwMFACAAAAA=");
    return true;
}

class DevServerTest : public testing::Test {
protected:
    // `nameFormat` makes the server text the agent is given from the server's port.
    void StartServer(std::vector<std::string> args, const TempDir* serverDir = nullptr,
                     const char* nameFormat = "localhost:%d")
    {
        // The demo content directory is always appended, so every server serves the same document
        // that ZjsonRefusedThenJson compares against.
        args.insert(args.end(), {"--content", content.directory});
        // Without a directory of its own, the server runs in the fixture's temporary directory.
        server = std::make_unique<DevServer>(serverDir != nullptr ? *serverDir : dir, args);
        ASSERT_TRUE(server->Started()) << server->Output();
        // The server text is derived from the chosen port: "[::1]:%d" with port 4433 gives
        // "[::1]:4433".
        parameters.server = wxString::Format(nameFormat, server->Port());
        // The fingerprint is stored under that same text, so the client's lookup matches and the
        // certificate is accepted in place.
        ASSERT_TRUE(task.fingerprints.Write(parameters.server, wxString::FromUTF8(server->Fingerprint())));
    }
    void Login(const std::string& user, const std::string& password)
    {
        // Kept so TearDown can search for the password after the test.
        secret = password;
        parameters.auth = AuthMethod::Password;
        parameters.user = wxString::FromUTF8(user);
        parameters.password.SetText(wxString::FromUTF8(password));
    }
    void TearDown() override
    {
        // Only secrets of two characters or more are searched. The Kerberos test never calls
        // Login, so it is not checked at all.
        if (secret.size() >= 2) {
            EXPECT_FALSE(SecretLeaked(secret, log.Text(), settings.Dir())) << "agent side";
        }
    }

    SettingsScope settings;
    LogCapture log;
    TempDir dir;
    DemoContent content{dir};
    std::unique_ptr<DevServer> server;
    RecordingTask task;
    // The protocol client as the task would make it; the recording task checks the server
    // certificate in place (the fingerprint is stored beforehand).
    ProtocolClient proto{&task};
    std::string secret;
    ConnectionParameters parameters;
};

TEST_F(DevServerTest, PasswordOpeningWithSpacesAndQuotesInTheCredentials)
{
    StartServer({});
    Login("ann smith", "it's secret");
    ASSERT_TRUE(proto.OpenSession(parameters)) << proto.LastError();
    EXPECT_TRUE(proto.HasServerFeature("TN-CONFIG"));
    wxMemoryBuffer document;
    ASSERT_TRUE(proto.Get("KW-CONFIG", document, false)) << proto.LastError();
    EXPECT_GT(document.GetDataLen(), 0u);
    EXPECT_TRUE(proto.Quit());
    EXPECT_TRUE(log.Contains("st:+ code:202 status:Welcome ann smith")) << log.Text();
    EXPECT_TRUE(task.errors.empty());
    // The task must see exactly these steps in this order, ending with negotiation and then
    // authentication.
    EXPECT_EQ(task.steps, (std::vector<int>{3, 4, 5, static_cast<int>(RunStep::Negotiating), static_cast<int>(RunStep::Authenticating)}));
}

// A server that listens on the IPv6 loopback only, reached by its address in brackets: the
// whole opening, a document and the SNI-free handshake over IPv6.
TEST_F(DevServerTest, OpeningOverIpv6)
{
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    // The server binds ::1 only, and the agent is given the bracketed form that keeps the colons
    // of the address apart from the port.
    StartServer({"--host", "::1"}, nullptr, "[::1]:%d");
    Login("ann smith", "it's secret");
    ASSERT_TRUE(proto.OpenSession(parameters)) << proto.LastError() << "\n" << server->Output();
    wxMemoryBuffer document;
    ASSERT_TRUE(proto.Get("KW-CONFIG", document, false)) << proto.LastError();
    EXPECT_GT(document.GetDataLen(), 0u);
    EXPECT_TRUE(proto.Quit());
    // The log names the resolved entry without brackets.
    EXPECT_TRUE(log.Contains(wxString::Format("entry 1: ::1:%d", server->Port()).utf8_string())) << log.Text();
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(DevServerTest, KerberosOpening)
{
    StartServer({});
    parameters.auth = AuthMethod::Kerberos;
    parameters.kerberosService = "HTTP@localhost";
    proto.SetTicketSource(&Base64Ticket);
    EXPECT_TRUE(proto.OpenSession(parameters)) << proto.LastError();
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(DevServerTest, WrongPasswordIsAnAuthenticationFailure)
{
    StartServer({});
    Login("ann smith", "not it");
    // A wrong password must yield exactly one error, classed as an authentication failure.
    EXPECT_FALSE(proto.OpenSession(parameters));
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0], std::make_pair(ErrorClass::Authentication, std::string("Authentication failed")));
}

TEST_F(DevServerTest, FeatRefusedLeavesNoFeaturesAndNoConfiguration)
{
    // With FEAT refused, negotiation itself still succeeds with an empty feature set. Only the
    // full opening then fails, as incompatible, because TN-CONFIG is missing.
    StartServer({"--feat-400"});
    Login("ann smith", "it's secret");
    ASSERT_TRUE(proto.OpenTransport(parameters) && proto.Hello());
    EXPECT_TRUE(proto.NegotiateFeatures());
    EXPECT_TRUE(proto.ServerFeatures().empty());
    EXPECT_FALSE(proto.HasServerFeature("TN-CONFIG"));
    EXPECT_TRUE(task.errors.empty());
    EXPECT_FALSE(proto.OpenSession(parameters));
    EXPECT_EQ(proto.LastError(), "Corvane agent is not compatible with this server");
}

TEST_F(DevServerTest, ZjsonRefusedThenJson)
{
    // The refused zjson format is logged, and the document still arrives intact in plain json.
    StartServer({"--refuse-zjson"});
    Login("ann smith", "it's secret");
    ASSERT_TRUE(proto.OpenSession(parameters)) << proto.LastError();
    EXPECT_TRUE(log.Contains("zjson format unsupported")) << log.Text();
    wxMemoryBuffer document;
    ASSERT_TRUE(proto.Get("KW-CONFIG", document, false));
    EXPECT_EQ(std::string(static_cast<const char*>(document.GetData()), document.GetDataLen()), content.document);
}

// Each framing case of the server's scripted mode, answered to "QUIT" over TLS.
TEST_F(DevServerTest, ScriptedReplies)
{
    // When `ok` is set, `code` and `text` are what the reply must parse to. `error` is the
    // expected LastError, which is empty on success.
    struct Case {
        const char* script;  // the answer's lines
        bool ok;
        uint32_t code;
        const char* text;
        const char* error;
    };
    // Cases worth noting: after the code only one separating space is dropped, so "+200  x" keeps
    // " x", a trailing carriage return is dropped from "+205 x\r", and a four-digit code or a "-"
    // or "*" status is rejected.
    const Case cases[] = {
        {"+200", true, 200, "", ""},
        {"+200 ", true, 200, "", ""},
        {"+200  x", true, 200, " x", ""},
        {"+2001", false, 0, "", "Invalid KW protocol usage (status/code)"},
        {"-200", false, 0, "", "Invalid KW protocol usage (status/code)"},
        {"*200", false, 0, "", "Invalid KW protocol usage (status/code)"},
        {"@@ data \n>", false, 0, "", "Invalid KW protocol usage (status/code)"},
        {"@@ data abc\n+205 x\r", true, 205, "x", ""},
        {">-12", false, 0, "", "Invalid KW protocol usage (input data size)"},
        {"> 12", false, 0, "", "Invalid KW protocol usage (input data size)"},
        {"=\n+202 thanks", true, 202, "thanks", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new directory per case keeps each script apart from the others.
        const TempDir serverDir;
        WriteFile(serverDir / "script", std::string("@@ on QUIT\n") + c.script + "\n");
        // The previous server is stopped before the next one starts.
        server.reset();
        StartServer({"--script", serverDir / "script"}, &serverDir);
        // A fresh client that only connects, with no hello or login, so QUIT meets the scripted
        // answer directly.
        ProtocolClient caseProto(&task);
        ASSERT_TRUE(caseProto.Connect(parameters.server)) << caseProto.LastError();
        wxMemoryOutputStream sink;
        const std::string outBytes = "o'k";
        // Output data that the client can send if the script asks for input. It includes a quote
        // character.
        const OutputData outData(reinterpret_cast<const unsigned char*>(outBytes.data()), outBytes.size());
        uint32_t code = 0;
        wxString text;
        EXPECT_EQ(caseProto.SendCommand("QUIT", &code, &text, &sink, &outData), c.ok);
        EXPECT_EQ(caseProto.LastError().utf8_string(), c.error);
        if (c.ok) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(text.utf8_string(), c.text);
        }
        server.reset();
    }
}

}  // namespace
