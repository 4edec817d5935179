// SPDX-License-Identifier: MIT
// What GSS-API says about a failure, as one line for a user to read.
#pragma once

#include <gssapi/gssapi.h>

#include <string>

namespace k5 {

// The major status text, then ": " and the mechanism's text when it has one. The generic
// "Unspecified GSS failure" is left out when the mechanism says more.
std::string GssStatusText(OM_uint32 major, OM_uint32 minor);

}  // namespace k5
