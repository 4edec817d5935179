// SPDX-License-Identifier: MIT
// The k5 library against a real MIT KDC: a ticket is the first krb5 context token, and every
// failure has a code whose error_message() text says what GSS-API said.
#include "base/Base64.h"
#include "platform/k5/ComErr.h"
#include "platform/k5/k5.h"
#include "support/KerberosRealm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class K5Library : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(k5_init_context(&context, nullptr), 0); }
    void TearDown() override
    {
        k5_clear_ticket(context, &ticket);
        k5_free_context(context);
    }

    long Request(const char* service, const char* host)
    {
        return k5_get_service_ticket_gss(context, service, host, &ticket);
    }

    KerberosRealm realm;
    k5_context context = nullptr;
    k5_ticket ticket{};
};

TEST_F(K5Library, TicketIsTheBase64OfAKrb5InitialContextToken)
{
    realm.Kinit();
    ASSERT_EQ(Request(KerberosRealm::kService, KerberosRealm::kHost), 0);
    ASSERT_NE(ticket.text, nullptr);
    ASSERT_EQ(ticket.length, std::strlen(ticket.text));
    std::string token(ticket.length, '\0');
    const int decoded = Base64Decode(token.data(), token.size(), ticket.text, -1, kBase64Strict);
    ASSERT_GT(decoded, 0);
    // An initial context token is an ASN.1 application 0 element.
    EXPECT_EQ(static_cast<unsigned char>(token[0]), 0x60);

    // A second request replaces the ticket instead of leaking it; clearing empties the record.
    ASSERT_EQ(Request(KerberosRealm::kService, KerberosRealm::kHost), 0);
    k5_clear_ticket(context, &ticket);
    EXPECT_EQ(ticket.text, nullptr);
    EXPECT_EQ(ticket.length, 0u);
}

TEST_F(K5Library, FailuresAreDescribedByErrorMessage)
{
    struct Case {
        const char* what;
        bool kinit;
        const char* service;
        const char* host;
        const char* text;
    };
    const Case cases[] = {
        {"no credentials", false, "corvane", "localhost", "No Kerberos credentials available"},
        {"unknown service", true, "nothere", "localhost", "nothere/localhost@CORVANE.TEST not found in Kerberos database"},
        {"no service name", true, "", "localhost", "The service principal has no service name or no host"},
        {"no host", true, "corvane", "", "The service principal has no service name or no host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kinit)
            realm.Kinit();
        else
            realm.Kdestroy();
        const long code = Request(c.service, c.host);
        ASSERT_NE(code, 0);
        EXPECT_NE(std::string(error_message(code)).find(c.text), std::string::npos) << error_message(code);
        EXPECT_EQ(ticket.text, nullptr);
    }
}

}  // namespace
