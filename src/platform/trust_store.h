// SPDX-License-Identifier: MIT
// The system's trust store as a judge of a TLS server certificate.
#pragma once

#include <openssl/x509.h>

#include <string>

// True when the system's trusted authorities vouch for `certificate` as a TLS server
// certificate of `hostName`, now. `untrusted` (may be null) holds the intermediates the
// server sent; they count only as a path to a trusted authority. `hostName` is compared as
// given: a name with ":port" never matches. On false, `detail` says why.
bool IsTrustedByPlatformStore(X509* certificate, STACK_OF(X509) * untrusted, const std::string& hostName,
                              std::string& detail);
