// SPDX-License-Identifier: MIT
// The session opening against a scripted server: what the agent sends at each step, byte for
// byte, and how it takes each answer.
#include "ProtoTestSupport.h"

#include "platform/os_version.h"
#include "protocol/ClientFeatures.h"
#include "protocol/KerberosTicket.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The password goes into a SensitiveValue through SetText, not a plain string field.
ConnectionParameters PasswordLogin(const std::string& user, const std::string& password)
{
    ConnectionParameters parameters;
    parameters.auth = AuthMethod::Password;
    parameters.user = wxString::FromUTF8(user);
    parameters.password.SetText(wxString::FromUTF8(password));
    return parameters;
}

ConnectionParameters KerberosLogin(const std::string& service)
{
    ConnectionParameters parameters;
    parameters.auth = AuthMethod::Kerberos;
    parameters.kerberosService = wxString::FromUTF8(service);
    return parameters;
}

class SessionTest : public testing::Test {
protected:
    void Login(const std::string& user, const std::string& password)
    {
        // The password is kept so that TearDown can search the log and settings for it. The
        // parameters are given to the client so it can answer challenges with the same user.
        this->password = password;
        parameters = PasswordLogin(user, password);
        proto->AnswerChallengesFor(parameters);
    }
    void TearDown() override
    {
        // Empty and one-character passwords are skipped, since such text turns up almost anywhere.
        if (password.size() >= 2) {
            EXPECT_FALSE(SecretLeaked(password, log.Text(), settings.Dir())) << log.Text();
        }
    }

    SettingsScope settings;
    LogCapture log;
    RecordingTask task;
    // Declared after task because the peer keeps a pointer to it. Members are destroyed in reverse
    // order, so the peer goes first.
    PeerProto proto{&task};
    std::string password;
    ConnectionParameters parameters;
};

struct CredentialCase {
    const char* user;
    const char* password;
    const char* outputData;
};

class PasswordBytes : public SessionTest, public testing::WithParamInterface<CredentialCase> {};

// Credentials travel as output data after a bare AUTH. The size line counts bytes, so
// "p\xc3\xa4ss" counts as 5.
TEST_P(PasswordBytes, LoginAndPasswordTravelAsQuotedOutputData)
{
    const CredentialCase& c = GetParam();
    Login(c.user, c.password);
    proto.Reply("=\n+202 welcome\n");
    EXPECT_TRUE(proto->Authenticate(parameters));
    const std::string data = c.outputData;
    EXPECT_EQ(proto.Sent(), "AUTH\n> " + std::to_string(data.size()) + "\n" + data + "\n");
    EXPECT_TRUE(task.errors.empty());
}

// Each case fixes the exact quoting per field. Spaces or doubled quotes lead to single quotes, and
// an empty password becomes ''. "o'neil" as a user stays bare, while "qu'ote" as a password is
// quoted.
INSTANTIATE_TEST_SUITE_P(Credentials, PasswordBytes,
                         testing::Values(CredentialCase{"ann smith", "it's secret", "SIMPLE-PLAIN 'ann smith' 'it''s secret'"},
                                         CredentialCase{"o'neil", "", "SIMPLE-PLAIN o'neil ''"},
                                         CredentialCase{"bob", "qu'ote", "SIMPLE-PLAIN bob 'qu''ote'"},
                                         CredentialCase{"bob", "plain", "SIMPLE-PLAIN bob plain"},
                                         CredentialCase{"", "p\xc3\xa4ss", "SIMPLE-PLAIN '' p\xc3\xa4ss"}));

TEST_F(SessionTest, HelloCarriesTheBannerAndA401FailsAuthentication)
{
    Login("ann", "sesame");
    // +201 answers HELLO. Then "=" asks for credentials, and -401 rejects them.
    proto.Reply("+201 hi\n=\n-401 no\n");
    EXPECT_TRUE(proto->Hello());
    EXPECT_FALSE(proto->Authenticate(parameters));
    // rfind with position 0 is a prefix test: HELLO with its fixed banner line, then the bare
    // AUTH.
    EXPECT_EQ(proto.Sent().rfind("HELLO KW/1.0 Corvane agent version 1.1.201201-windows talking\nAUTH\n", 0), 0u)
        << proto.Sent();
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0], std::make_pair(ErrorClass::Authentication, std::string("Authentication failed")));
}

TEST_F(SessionTest, ChallengesFollowEachOtherUntilTheServerAccepts)
{
    Login("ann smith", "sesame");
    proto.answers = {"111", "it's 2"};
    // Each -404 is a challenge, and its text is passed to AskChallengeResponse. The answer goes
    // back on an AUTH line with the user, where "it's 2" is quoted with its quote doubled and
    // "111" stays bare.
    proto.Reply("=\n-404 First code?\n-404 Second code?\n+202\n");
    EXPECT_TRUE(proto->Authenticate(parameters));
    EXPECT_EQ(proto.challenges, (std::vector<std::string>{"First code?", "Second code?"}));
    const std::string sent = proto.Sent();
    EXPECT_NE(sent.find("\nAUTH SIMPLE-PLAIN 'ann smith' 111\nAUTH SIMPLE-PLAIN 'ann smith' 'it''s 2'\n"),
              std::string::npos)
        << sent;
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(SessionTest, ChallengeOutcomes)
{
    struct Case {
        const char* name;
        int method;  // 1 password, 3 Kerberos, 0 none
        std::vector<std::string> answers;
        const char* reply;
        const char* error;
    };
    // Hello takes the challenge directly. No answer means aborted, a challenge under Kerberos
    // counts as an unknown method, and any other code is a plain unexpected reply.
    const Case cases[] = {
        {"dismissed prompt", 1, {}, "-404 Code?\n", "Challenge/Response aborted"},
        {"wrong answer", 1, {"000"}, "-404 Code?\n-401 wrong\n", "Authentication failed"},
        {"challenge under Kerberos", 3, {"1"}, "-404 Code?\n", "Unknown authentication method"},
        {"other code", 1, {}, "-403 HELLO first\n", "Unexpected reply code for command HELLO: 403: HELLO first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConnectionParameters caseParameters = c.method == 1   ? PasswordLogin("ann", "sesame")
                                                    : c.method == 3 ? KerberosLogin("HTTP@server")
                                                                    : ConnectionParameters();
        RecordingTask caseTask;
        PeerProto caseProto(&caseTask);
        caseProto->AnswerChallengesFor(caseParameters);
        caseProto.answers = c.answers;
        caseProto.Reply(c.reply);
        EXPECT_FALSE(caseProto->Hello());
        ASSERT_EQ(caseTask.errors.size(), 1u);
        EXPECT_EQ(caseTask.errors[0].second, c.error);
        // An expected error starting with "Unexpected" is classed Protocol, and any other is
        // Authentication.
        EXPECT_EQ(caseTask.errors[0].first, strncmp(c.error, "Unexpected", 10) == 0 ? ErrorClass::Protocol : ErrorClass::Authentication);
    }
}

TEST_F(SessionTest, UnknownMethodIsRefusedBeforeAnythingIsSent)
{
    // Default parameters name no method. Both calls fail with the same Authentication report, and
    // not a byte is written.
    EXPECT_FALSE(proto->OpenTransport(parameters));
    EXPECT_FALSE(proto->Authenticate(parameters));
    ASSERT_EQ(task.errors.size(), 2u);
    for (const auto& error : task.errors)
        EXPECT_EQ(error, std::make_pair(ErrorClass::Authentication, std::string("Unknown authentication method")));
    EXPECT_EQ(proto.Sent(), "");
}

TEST_F(SessionTest, CancelledRunEndsQuietlyEvenWhenTheServerSaidYes)
{
    Login("ann", "sesame");
    proto.Reply("=\n+202 welcome\n");
    // Cancellation is seen after the +202, yet the run still fails without a report.
    task.cancelled = true;
    EXPECT_FALSE(proto->Authenticate(parameters));
    EXPECT_TRUE(task.errors.empty());
    EXPECT_TRUE(proto->LastError().empty());
}

wxString ExpectedFeatures()
{
    ClientFeatureInputs inputs;
    // Built from the same host inputs as the agent, so the expected FEAT line follows the machine
    // running the test.
    inputs.osVersion = OsVersionString();
    inputs.os64Bit = IsOs64Bit();
    return BuildClientFeatures(inputs);
}

TEST_F(SessionTest, FormatFallsBackToJsonAndFeaturesAreExchanged)
{
    // ZJSON is refused, JSON is accepted, and then FEAT is answered with 207.
    proto.Reply("-400 no zjson\n+200\n+207 TN-CONFIG,TN-SCHEME\n");
    EXPECT_TRUE(proto->NegotiateFeatures());
    EXPECT_EQ(proto.Sent(), "SET STRUCT-FORMAT ZJSON\nSET STRUCT-FORMAT JSON\nFEAT " + ExpectedFeatures().utf8_string() + "\n");
    EXPECT_TRUE(proto->HasServerFeature("TN-SCHEME"));
    EXPECT_TRUE(log.Contains("zjson format unsupported")) << log.Text();
    EXPECT_TRUE(task.errors.empty());
}

TEST_F(SessionTest, FeatureNegotiationOutcomes)
{
    struct Case {
        const char* name;
        const char* reply;
        bool ok;
        const char* error;
    };
    // A refused FEAT still succeeds, only without features. When both formats are refused,
    // LastError names the second refusal. In the last case the stream ends before the FEAT reply,
    // which must fail and report.
    const Case cases[] = {
        {"FEAT refused: a server without features", "+200\n-400 what\n", true, ""},
        {"both formats refused", "-400 no\n-400 no either\n", false,
         "Unexpected reply code for command SET STRUCT-FORMAT: 400: no either"},
        {"connection lost at FEAT", "+200\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTask caseTask;
        PeerProto caseProto(&caseTask);
        caseProto.Reply(c.reply);
        caseProto.EndReplies();
        EXPECT_EQ(caseProto->NegotiateFeatures(), c.ok);
        EXPECT_TRUE(caseProto->ServerFeatures().empty());
        if (*c.error != '\0') {
            EXPECT_EQ(caseProto->LastError(), c.error);
        }
        EXPECT_EQ(caseTask.errors.empty(), c.ok);
    }
}

TEST(ClientFeatures, PiecesAppearOnlyWhenKnown)
{
    ClientFeatureInputs inputs;
    inputs.osVersion = "LINUX-6.1";
    // Pieces keep a fixed order. ARCH is 64 unless os64Bit is cleared. LANG and HWADDR appear only
    // when set.
    EXPECT_EQ(BuildClientFeatures(inputs),
              "PLATFORM-LINUX-6.1,ARCH-64,VERSION-1.1.201201,TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,TN-MULTIWORKER,"
              "TN-FILESUBSTITUTION");
    inputs.os64Bit = false;
    inputs.language = "fr_FR";
    inputs.hardwareAddress = "00:1A:2B:3C:4D:5E";
    EXPECT_EQ(BuildClientFeatures(inputs),
              "PLATFORM-LINUX-6.1,ARCH-32,LANG-fr_FR,VERSION-1.1.201201,TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,"
              "TN-MULTIWORKER,TN-FILESUBSTITUTION,HWADDR-00:1A:2B:3C:4D:5E");
}

// A ticket of the length the current test asks for.
size_t ticketLength = 0;
// Reads ticketLength because a plain function pointer cannot capture a per-case length.
bool FixedTicket(const wxString&, SensitiveValue& ticket, wxString&)
{
    ticket.SetText(wxString(ticketLength, 'T'));
    return true;
}
bool NoTicket(const wxString&, SensitiveValue&, wxString& reason)
{
    // The reason returned here is appended to the reported error.
    reason = "no credentials cache";
    return false;
}

TEST_F(SessionTest, KerberosTicketOnTheCommandLineUpToItsLimitThenAsOutputData)
{
    parameters = KerberosLogin("HTTP@server one");
    // Tickets of up to 10240 characters go on the command line.
    constexpr size_t kLongestOnTheLine = 10240;
    // 10240 characters is the last length sent on the command line. One more turns it into output
    // data, so the scripted reply gains a "=" request. The service name has a space and is quoted.
    for (const size_t length : {kLongestOnTheLine, kLongestOnTheLine + 1}) {
        SCOPED_TRACE(length);
        ticketLength = length;
        RecordingTask caseTask;
        PeerProto caseProto(&caseTask);
        caseProto->SetTicketSource(&FixedTicket);
        caseProto.Reply(length <= kLongestOnTheLine ? "+202\n" : "=\n+202\n");
        EXPECT_TRUE(caseProto->Authenticate(parameters));
        const std::string credentials = "KRB5 'HTTP@server one' " + std::string(length, 'T');
        if (length <= kLongestOnTheLine)
            EXPECT_EQ(caseProto.Sent(), "AUTH " + credentials + "\n");
        else
            EXPECT_EQ(caseProto.Sent(), "AUTH\n> " + std::to_string(credentials.size()) + "\n" + credentials + "\n");
    }
    // The fixture's own peer is used with no ticket. The source's reason becomes a single
    // Authentication report.
    proto->SetTicketSource(&NoTicket);
    EXPECT_FALSE(proto->Authenticate(parameters));
    ASSERT_EQ(task.errors.size(), 1u);
    EXPECT_EQ(task.errors[0], std::make_pair(ErrorClass::Authentication,
                                              std::string("Could not get kerberos ticket: no credentials cache")));
}

}  // namespace
