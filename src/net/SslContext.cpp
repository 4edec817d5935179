// SPDX-License-Identifier: MIT
#include "net/SslContext.h"

#include "base/Log.h"

#include <wx/thread.h>

namespace {

// Held while the context or a session is created; never while anything else is waited for.
wxCriticalSection& GlobalLock()
{
    static wxCriticalSection lock;
    return lock;
}

SSL_CTX* context = nullptr;

}  // namespace

SSL_CTX* SslContext::CreateLocked()
{
    LogPrintf("Creating SSL CTX\n");
    // The library initialises itself and its locking on first use; what remains is the
    // protocol range and compression.
    SSL_CTX* created = SSL_CTX_new(TLS_client_method());
    if (created == nullptr)
        return nullptr;
    // TLS 1.2 is what every server of ours speaks; a server that offers TLS 1.3 gets it.
    if (SSL_CTX_set_min_proto_version(created, TLS1_2_VERSION) != 1) {
        SSL_CTX_free(created);
        return nullptr;
    }
    SSL_CTX_set_options(created, SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_verify(created, SSL_VERIFY_NONE, nullptr);
    return created;
}

bool SslContext::Create()
{
    wxCriticalSectionLocker hold(GlobalLock());
    if (context == nullptr)
        context = CreateLocked();
    return context != nullptr;
}

bool SslContext::Exists()
{
    wxCriticalSectionLocker hold(GlobalLock());
    return context != nullptr;
}

SSL* SslContext::NewSession()
{
    wxCriticalSectionLocker hold(GlobalLock());
    return context != nullptr ? SSL_new(context) : nullptr;
}
