// SPDX-License-Identifier: MIT
// How a failed call of the TLS library becomes a retry or the connection's recorded error.
#include "base/Log.h"
#include "net/ErrorClass.h"
#include "net/TlsTransport.h"

#include <openssl/err.h>
#include <wx/intl.h>

#include <cerrno>
#include <cstring>

namespace {

wxString ReasonText(unsigned long error)
{
    // Error code 0, or a code the library has no text for, gives an empty reason.
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    return reason != nullptr ? wxString::FromUTF8(reason) : wxString();
}

// Only the three codes of the shared case reach this, so the default stands for
// SSL_ERROR_WANT_ACCEPT.
const char* WantName(int code)
{
    switch (code) {
    case SSL_ERROR_WANT_X509_LOOKUP:
        return "SSL_ERROR_WANT_X509_LOOKUP";
    case SSL_ERROR_WANT_CONNECT:
        return "SSL_ERROR_WANT_CONNECT";
    default:
        return "SSL_ERROR_WANT_ACCEPT";
    }
}

}  // namespace

bool TlsTransport::HandleSslError(int result, const wxString& prefix)
{
    // errno is read first, since SSL_get_error and the logging may change it.
    const int savedErrno = errno;
    const int code = SSL_get_error(ssl, result);
    switch (code) {
    case SSL_ERROR_NONE:
        LogPrintf("SSL error for %d is %d [SSL_ERROR_NONE]\n", result, code);
        return true;
    case SSL_ERROR_SSL: {
        // Peek reads the oldest queued error; the queue is then cleared so the next call starts
        // empty.
        const unsigned long error = ERR_peek_error();
        const wxString reason = ReasonText(error);
        LogPrintf("SSL_ERROR_SSL: error %lu [%s]\n", error, reason.utf8_str().data());
        ERR_clear_error();
        owner.Fail(ErrorClass::Local, prefix + wxString::Format("%s (SSL-error)", reason));
        return false;
    }
    case SSL_ERROR_WANT_READ:
        // The flag makes the next handshake pass wait for the socket. Send and Receive return 0 so
        // their callers retry.
        wantRead = true;
        return true;
    case SSL_ERROR_WANT_WRITE:
        wantWrite = true;
        return true;
    case SSL_ERROR_WANT_X509_LOOKUP:
    // These three codes are logged and retried like a wait with nothing to wait on; the handshake
    // then pauses before its next pass.
    case SSL_ERROR_WANT_CONNECT:
    case SSL_ERROR_WANT_ACCEPT:
        LogPrintf("SSL error for %d is %d [%s]\n", result, code, WantName(code));
        return true;
    case SSL_ERROR_SYSCALL:
        return HandleSyscallError(prefix, savedErrno);
    // The peer closed the TLS connection cleanly; this counts as the server's error, not a local
    // one.
    case SSL_ERROR_ZERO_RETURN:
        LogPrintf("SSL error for %d is %d [SSL_ERROR_ZERO_RETURN]\n", result, code);
        owner.Fail(ErrorClass::Server, _("SSL connection has been closed"));
        return false;
    default:
        LogPrintf("SSL error for %d is %d [Unknown]\n", result, code);
        owner.Fail(ErrorClass::Local, prefix + wxString::Format("unknown SSL Error %d/%d", result, code));
        return false;
    }
}

bool TlsTransport::HandleSyscallError(const wxString& prefix, int savedErrno)
{
    const unsigned long error = ERR_peek_error();
    // A queued library error is reported in place of errno.
    if (error != 0) {
        const wxString reason = ReasonText(error);
        LogPrintf("SSL_ERROR_SYSCALL: ERR error %lu [%s]\n", error, reason.utf8_str().data());
        ERR_clear_error();
        owner.Fail(ErrorClass::Local, prefix + wxString::Format("%s (SSL-error/syscall)", reason));
        return false;
    }
    LogPrintf("SSL_ERROR_SYSCALL: errno is %d [%s], WSA is %d\n", savedErrno, strerror(savedErrno), savedErrno);
    // An interrupted system call is retried rather than recorded.
    if (savedErrno == EINTR)
        return true;
    // The message names the system's error: the one the library met, not the log's.
    errno = savedErrno;
    owner.Fail(ErrorClass::Local, prefix + "$E$ (SSL-error/errno)");
    return false;
}
