// SPDX-License-Identifier: MIT
// Checks the Kerberos tickets clients present: the base64 text of a GSS-API krb5 initial
// context token. With a keytab the token is accepted through GSS-API and the client's
// principal is learnt; without one any well-formed token passes unchecked.
#pragma once

#include <string>

namespace devserver {

class KerberosAcceptor {
public:
    // Registers the keytab for the whole process; an empty path selects unchecked mode.
    [[nodiscard]] bool Init(const std::string& keytab, std::string& error);
    [[nodiscard]] bool Verify(const std::string& service, const std::string& ticket, std::string& client,
                              std::string& error) const;
    bool Checking() const { return checking_; }

private:
    bool checking_ = false;
};

// Strict base64 (with padding) to bytes; false for anything else.
[[nodiscard]] bool DecodeBase64(const std::string& text, std::string& bytes);

}  // namespace devserver
