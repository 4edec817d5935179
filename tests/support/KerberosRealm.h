// SPDX-License-Identifier: MIT
// A throw-away Kerberos realm for tests: a real MIT KDC on a loopback port it chose itself, a
// user with a keytab, the service corvane/localhost with a keytab for the development server,
// and a private credential cache. The KDC stops with the object.
//
// While the realm exists this process (and every program it starts) uses its configuration and
// cache through KRB5_CONFIG, KRB5CCNAME and KRB5RCACHEDIR; the previous values come back after.
#pragma once

#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

class KerberosRealm {
public:
    static constexpr const char* kRealm = "CORVANE.TEST";
    static constexpr const char* kUser = "ann";
    static constexpr const char* kService = "corvane";
    static constexpr const char* kHost = "localhost";

    // Throws std::runtime_error when the realm cannot be set up.
    KerberosRealm();
    ~KerberosRealm();
    KerberosRealm(const KerberosRealm&) = delete;
    KerberosRealm& operator=(const KerberosRealm&) = delete;

    std::string UserPrincipal() const { return std::string(kUser) + "@" + kRealm; }
    std::string ServiceKeytab() const { return dir_ / "service.keytab"; }
    std::string CredentialCache() const { return dir_ / "ccache"; }
    unsigned KdcPort() const { return port_; }

    // The user's tickets into the private cache (kinit with the user's keytab), or away.
    void Kinit();
    void Kdestroy();

private:
    void Run(const std::vector<std::string>& argv) const;
    void StartKdc();

    TempDir dir_;
    ScopedEnvironment variables_;
    unsigned port_ = 0;
    std::unique_ptr<BackgroundProcess> kdc_;
};
