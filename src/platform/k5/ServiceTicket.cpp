// SPDX-License-Identifier: MIT
#include "platform/k5/ServiceTicket.h"

#include "base/Base64.h"
#include "base/SecureBuffer.h"
#include "platform/k5/ErrorTable.h"
#include "platform/k5/GssStatusText.h"

#include <gssapi/gssapi_krb5.h>

#include <cstdlib>

namespace k5 {
namespace {

// Owns a GSS-API name.
class ImportedName {
public:
    // Releases only a name that gss_import_name actually set.
    ~ImportedName()
    {
        OM_uint32 minor = 0;
        if (name != GSS_C_NO_NAME)
            gss_release_name(&minor, &name);
    }
    gss_name_t* Out() { return &name; }
    gss_name_t Get() const { return name; }

private:
    gss_name_t name = GSS_C_NO_NAME;
};

// The token is the credential the server accepts: wiped before GSS-API frees it.
class WipedToken {
public:
    // The token bytes are overwritten before gss_release_buffer; an empty buffer is only released.
    ~WipedToken()
    {
        OM_uint32 minor = 0;
        if (buffer.value != nullptr)
            SecureWipe(buffer.value, buffer.length);
        gss_release_buffer(&minor, &buffer);
    }
    gss_buffer_t Out() { return &buffer; }
    const gss_buffer_desc& Get() const { return buffer; }

private:
    gss_buffer_desc buffer = GSS_C_EMPTY_BUFFER;
};

// Turns a GSS-API failure into a code of the library's table whose text is what GSS-API says about
// it.
long Failure(OM_uint32 major, OM_uint32 minor)
{
    return RecordError(GssStatusText(major, minor));
}

// The first Base64Encode call, with no output buffer, is taken as the text length; on any failure
// `ticket` is left as it was.
bool EncodeInto(const gss_buffer_desc& token, k5_ticket& ticket)
{
    const int length = Base64Encode(nullptr, 0, token.value, token.length);
    if (length <= 0)
        return false;
    // malloc rather than new because ClearTicket releases the text with free; the extra byte holds
    // the NUL.
    auto* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr)
        return false;
    Base64Encode(text, static_cast<size_t>(length), token.value, token.length);
    text[length] = '\0';
    ticket.text = text;
    ticket.length = static_cast<size_t>(length);
    return true;
}

}  // namespace

// Checked before GSS-API, so an empty part is never passed on.
long RequestServiceTicket(const std::string& service, const std::string& host, k5_ticket& ticket)
{
    if (service.empty() || host.empty())
        return ErrorCode(FixedError::kEmptyServiceOrHost);
    // The host-based service form: service "HTTP" and host "proxy" give "HTTP@proxy".
    std::string principal = service + "@" + host;
    gss_buffer_desc nameBuffer{principal.size(), principal.data()};
    OM_uint32 minor = 0;
    ImportedName name;
    OM_uint32 major = gss_import_name(&minor, &nameBuffer, GSS_C_NT_HOSTBASED_SERVICE, name.Out());
    if (GSS_ERROR(major))
        return Failure(major, minor);

    // One token, no mutual authentication and no channel bindings: the server only accepts it.
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    WipedToken token;
    major = gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, &context, name.Get(), gss_mech_krb5, 0,
                                 GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, token.Out(),
                                 nullptr, nullptr);
    OM_uint32 ignored = 0;
    // Only the first token is wanted, so the context is deleted at once, and before the error
    // check, so a failed call leaves none behind either.
    if (context != GSS_C_NO_CONTEXT)
        gss_delete_sec_context(&ignored, &context, GSS_C_NO_BUFFER);
    if (GSS_ERROR(major))
        return Failure(major, minor);
    // An empty token and a failed encoding both report kBadArgument.
    if (token.Get().length == 0 || !EncodeInto(token.Get(), ticket))
        return ErrorCode(FixedError::kBadArgument);
    return 0;
}

void ClearTicket(k5_ticket& ticket)
{
    if (ticket.text != nullptr) {
        SecureWipe(ticket.text, ticket.length);
        std::free(ticket.text);
    }
    ticket.text = nullptr;
    ticket.length = 0;
}

}  // namespace k5
