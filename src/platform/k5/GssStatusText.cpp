// SPDX-License-Identifier: MIT
#include "platform/k5/GssStatusText.h"

#include <gssapi/gssapi_krb5.h>

namespace k5 {
namespace {

// All messages of one status value; a value can stand for several, given one per call.
std::string DisplayStatus(OM_uint32 code, int type)
{
    std::string text;
    OM_uint32 context = 0;
    // gss_display_status sets context to nonzero while more messages remain, so the loop asks
    // again until it comes back as 0.
    do {
        OM_uint32 minor = 0;
        gss_buffer_desc buffer = GSS_C_EMPTY_BUFFER;
        // A failed display ends the loop; the messages gathered so far are still returned.
        if (GSS_ERROR(gss_display_status(&minor, code, type, GSS_C_NO_OID, &context, &buffer)))
            break;
        if (!text.empty())
            text += "; ";
        text.append(static_cast<const char*>(buffer.value), buffer.length);
        gss_release_buffer(&minor, &buffer);
    } while (context != 0);
    return text;
}

}  // namespace

std::string GssStatusText(OM_uint32 major, OM_uint32 minor)
{
    const std::string mechanism = minor != 0 ? DisplayStatus(minor, GSS_C_MECH_CODE) : std::string();
    // A generic failure (GSS_S_FAILURE) that has mechanism text gives only the mechanism text; any
    // other major status gives both texts.
    if (GSS_ROUTINE_ERROR(major) == GSS_S_FAILURE && !mechanism.empty())
        return mechanism;
    const std::string general = DisplayStatus(major, GSS_C_GSS_CODE);
    if (mechanism.empty())
        return general;
    return general + ": " + mechanism;
}

}  // namespace k5
