// SPDX-License-Identifier: MIT
#include "KerberosAcceptor.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace devserver {

namespace {

// Gathers every message for the major code and then for the minor code, joined with "; ". A
// nonzero `context` after a call means more messages are pending for that code.
std::string GssMessage(OM_uint32 major, OM_uint32 minor)
{
    std::string text;
    for (const auto& [code, type] : {std::pair{major, GSS_C_GSS_CODE}, std::pair{minor, GSS_C_MECH_CODE}}) {
        OM_uint32 context = 0;
        do {
            OM_uint32 ignored = 0;
            gss_buffer_desc buffer = GSS_C_EMPTY_BUFFER;
            // If a display call fails, the loop for that code stops, and the messages gathered so
            // far are kept.
            if (GSS_ERROR(gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &buffer)))
                break;
            if (!text.empty())
                text += "; ";
            text.append(static_cast<const char*>(buffer.value), buffer.length);
            gss_release_buffer(&ignored, &buffer);
        } while (context != 0);
    }
    return text;
}

// Gives "?" when the name cannot be displayed.
std::string DisplayName(gss_name_t name)
{
    OM_uint32 minor = 0;
    gss_buffer_desc buffer = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(gss_display_name(&minor, name, &buffer, nullptr)))
        return "?";
    std::string text(static_cast<const char*>(buffer.value), buffer.length);
    gss_release_buffer(&minor, &buffer);
    return text;
}

}  // namespace

bool DecodeBase64(const std::string& text, std::string& bytes)
{
    if (text.empty() || text.size() % 4 != 0)
        return false;
    const size_t padStart = std::min(text.find('='), text.size());
    // '=' may only be the last one or two characters. "QQ==" has its padding at 2 with length 4
    // and passes; "Q===" has it at 1 and is rejected, as is any other character after the first
    // '='.
    if (padStart + 2 < text.size() || text.find_first_not_of('=', padStart) != std::string::npos)
        return false;
    // Every character before the padding must be a letter, a digit, '+' or '/'.
    for (size_t i = 0; i < padStart; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '+' && text[i] != '/')
            return false;
    // Room for 3 bytes per 4 characters: 8 characters reserve 6 bytes.
    bytes.assign(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts padding as zero bytes.
    size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    // "QUI=" decodes to 3 bytes with the padding counted; one '=' removes 1, leaving 2.
    bytes.resize(static_cast<size_t>(n) - padding);
    return !bytes.empty();
}

bool KerberosAcceptor::Init(const std::string& keytab, std::string& error)
{
    // An empty path leaves checking_ false, which selects unchecked mode.
    if (keytab.empty())
        return true;
    std::error_code ec;
    // The file is checked first, so a missing keytab gets its own message.
    if (!std::filesystem::is_regular_file(keytab, ec)) {
        error = "keytab " + keytab + " does not exist";
        return false;
    }
    if (krb5_gss_register_acceptor_identity(keytab.c_str()) != GSS_S_COMPLETE) {
        error = "GSS-API refused the keytab " + keytab;
        return false;
    }
    // Checking turns on only after registration has succeeded.
    checking_ = true;
    return true;
}

bool KerberosAcceptor::Verify(const std::string& service, const std::string& ticket, std::string& client,
                              std::string& error) const
{
    std::string token;
    // The base64 check runs in both modes, so a malformed ticket fails even without a keytab.
    if (!DecodeBase64(ticket, token)) {
        error = "ticket is not base64";
        return false;
    }
    if (!checking_) {
        // In unchecked mode the client name is a label built from the service, not a learnt
        // principal.
        client = "(unchecked, no keytab) for " + service;
        return true;
    }
    OM_uint32 minor = 0;
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_buffer_desc input{token.size(), token.data()};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_name_t source = GSS_C_NO_NAME;
    // A single acceptance with the default credential from the registered keytab. Any status other
    // than complete, including one that asks for more tokens, counts as failure.
    const OM_uint32 major = gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &input,
                                                   GSS_C_NO_CHANNEL_BINDINGS, &source, nullptr, &output, nullptr,
                                                   nullptr, nullptr);
    OM_uint32 ignored = 0;
    // The output token and the context are not used beyond this call and are released right away.
    gss_release_buffer(&ignored, &output);
    if (context != GSS_C_NO_CONTEXT)
        gss_delete_sec_context(&ignored, &context, GSS_C_NO_BUFFER);
    if (major != GSS_S_COMPLETE) {
        error = GssMessage(major, minor);
        // The source name is released on both the failing and the succeeding path.
        if (source != GSS_C_NO_NAME)
            gss_release_name(&ignored, &source);
        return false;
    }
    client = DisplayName(source);
    gss_release_name(&ignored, &source);
    return true;
}

}  // namespace devserver
