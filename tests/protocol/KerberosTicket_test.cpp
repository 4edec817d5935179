// SPDX-License-Identifier: MIT
// The agent's ticket source against a real MIT KDC: the forms of the service principal, the
// reasons a user reads, the sequence of requests the log shows, and the com_err hook.
#include "protocol/KerberosTicket.h"
#include "platform/k5/ComErr.h"
#include "support/KerberosRealm.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <krb5/krb5.h>

#include <algorithm>
#include <string>

namespace {

class KerberosTicket : public testing::Test {
protected:
    KerberosRealm realm;
    LogCapture log;
};

TEST_F(KerberosTicket, ServicePrincipalFormsAndReasons)
{
    struct Case {
        const char* principal;
        bool kinit;
        const char* reason;  // empty: a ticket is expected
    };
    const Case cases[] = {
        {"corvane@localhost", true, ""},
        {"corvane/localhost", true, ""},
        {"nothere@localhost", true, "Server nothere/localhost@CORVANE.TEST not found in Kerberos database"},
        {"corvane", true, "The service principal has no service name or no host"},
        {"corvane@localhost", false, "No Kerberos credentials available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.principal) + (c.kinit ? "" : " without credentials"));
        if (c.kinit)
            realm.Kinit();
        else
            realm.Kdestroy();
        SensitiveValue ticket;
        ticket.SetText("left over");
        wxString reason = "left over";
        const bool obtained = GetKerberosTicket(c.principal, ticket, reason);
        if (*c.reason == '\0') {
            EXPECT_TRUE(obtained) << reason;
            EXPECT_TRUE(reason.empty());
            EXPECT_TRUE(ticket.ToText().StartsWith("YII")) << "an initial krb5 context token";
        } else {
            EXPECT_FALSE(obtained);
            EXPECT_TRUE(ticket.IsEmpty());
            EXPECT_NE(reason.utf8_string().find(c.reason), std::string::npos) << reason;
        }
    }
}

TEST_F(KerberosTicket, EachAttemptIsLoggedOnceAndTheTicketNever)
{
    realm.Kinit();
    SensitiveValue ticket;
    wxString reason;
    ASSERT_TRUE(GetKerberosTicket("corvane@localhost", ticket, reason));
    const std::string issued = ticket.ToText().utf8_string();
    ASSERT_FALSE(GetKerberosTicket("nothere@localhost", ticket, reason));

    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Trying to get k5 ticket for 'corvane@localhost'"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Trying to get k5 ticket for 'nothere@localhost'"), 1);
    EXPECT_EQ(log.Text().find(issued), std::string::npos);
}

TEST_F(KerberosTicket, ComErrMessagesReachTheLogWithinOneLine)
{
    realm.Kinit();
    SensitiveValue ticket;
    wxString reason;
    ASSERT_TRUE(GetKerberosTicket("corvane@localhost", ticket, reason));  // installs the hook
    const long noCache = KRB5_FCC_NOFILE;
    com_err("krb5", noCache, "while reading %s", "the cache");
    const std::string longText(2000, 'x');
    com_err("krb5", noCache, "%s", longText.c_str());

    const std::vector<std::string> lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "krb5: No credentials cache found while reading the cache"),
              lines.end())
        << log.Text();
    const std::string prefix = "krb5: No credentials cache found xxx";
    const auto cut = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    ASSERT_NE(cut, lines.end());
    EXPECT_EQ(cut->size(), 1023u);
}

}  // namespace
