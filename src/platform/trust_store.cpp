// SPDX-License-Identifier: MIT
// OpenSSL's default verify paths are the system's store (ca-certificates), and follow
// SSL_CERT_FILE and SSL_CERT_DIR when they are set.
#include "platform/trust_store.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace {

using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

bool SetExpectedName(X509_VERIFY_PARAM* param, const std::string& hostName)
{
    // An address literal is checked against the certificate's IP entries, a name against its
    // DNS entries (and the common name when there are none).
    if (X509_VERIFY_PARAM_set1_ip_asc(param, hostName.c_str()) == 1)
        return true;
    ERR_clear_error();
    return X509_VERIFY_PARAM_set1_host(param, hostName.c_str(), hostName.size()) == 1;
}

}  // namespace

bool IsTrustedByPlatformStore(X509* certificate, STACK_OF(X509) * untrusted, const std::string& hostName,
                              std::string& detail)
{
    if (certificate == nullptr || hostName.empty() || hostName.find('\0') != std::string::npos) {
        detail = "no certificate or no host name";
        return false;
    }
    Store store(X509_STORE_new(), &X509_STORE_free);
    StoreContext context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!store || !context || X509_STORE_set_default_paths(store.get()) != 1 ||
        X509_STORE_CTX_init(context.get(), store.get(), certificate, untrusted) != 1 ||
        X509_STORE_CTX_set_default(context.get(), "ssl_server") != 1 ||
        !SetExpectedName(X509_STORE_CTX_get0_param(context.get()), hostName)) {
        detail = "the trust store cannot be used";
        ERR_clear_error();
        return false;
    }
    const bool trusted = X509_verify_cert(context.get()) == 1;
    if (!trusted)
        detail = X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
    ERR_clear_error();
    return trusted;
}
