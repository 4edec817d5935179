// SPDX-License-Identifier: MIT
// The one TLS client context every server connection shares. It is created on first use and
// lives until the process ends; one lock serialises its creation and the creation of sessions
// from it. The context verifies nothing during the handshake: trust is decided afterwards, by
// the certificate check, from the stored fingerprints or the system store.
#pragma once

#include <openssl/ssl.h>

class SslContext {
public:
    // Creates the context unless it exists; false when it could not be created.
    [[nodiscard]] static bool Create();
    static bool Exists();
    // A new session from the context, or null (no context, or the library refused).
    static SSL* NewSession();

private:
    static SSL_CTX* CreateLocked();
};
