// SPDX-License-Identifier: MIT
// The network interfaces of the machine.
#pragma once

#include <wx/string.h>

struct sockaddr;

// The hardware address ("00:1A:2B:3C:4D:5E") of the running interface that holds `local`
// (an IPv4 or IPv6 socket address; ports are not compared), or empty text.
wxString HardwareAddressForLocalAddress(const sockaddr* local);

// The hardware address of the interface that carries the connected `socket` (logged), or
// empty text.
wxString HardwareAddressFor(int socket);

// Formats up to 8 bytes of a hardware address as upper-case hexadecimal pairs joined by ':'.
wxString FormatHardwareAddress(const unsigned char* bytes, size_t length);
