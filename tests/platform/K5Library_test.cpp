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

    long Request(const char* service, const char* host, int useProvider = 0)
    {
        EXPECT_EQ(k5_set_use_sspi(context, useProvider), 0);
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
        int useProvider;
        const char* text;
    };
    const Case cases[] = {
        {"no credentials", false, "corvane", "localhost", 0, "No Kerberos credentials available"},
        {"unknown service", true, "nothere", "localhost", 0, "nothere/localhost@CORVANE.TEST not found in Kerberos database"},
        {"security provider", true, "corvane", "localhost", 1, "No security support provider on this system"},
        {"no service name", true, "", "localhost", 0, "The service principal has no service name or no host"},
        {"no host", true, "corvane", "", 0, "The service principal has no service name or no host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kinit)
            realm.Kinit();
        else
            realm.Kdestroy();
        const long code = Request(c.service, c.host, c.useProvider);
        ASSERT_NE(code, 0);
        EXPECT_NE(std::string(error_message(code)).find(c.text), std::string::npos) << error_message(code);
        EXPECT_EQ(ticket.text, nullptr);
    }
}

TEST_F(K5Library, NoLogonTicketToImportHere)
{
    EXPECT_EQ(k5_mslsa_check_registry(), 0);
    const long code = k5_ms2mit(context);
    ASSERT_NE(code, 0);
    EXPECT_STREQ(error_message(code), "No system logon ticket to import on this system");
}

}  // namespace
