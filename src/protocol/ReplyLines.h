// SPDX-License-Identifier: MIT
// The shapes of the lines a server sends in reply to a command: the final status line and the
// size line that announces an input-data block. Both come from the network, so nothing here
// trusts their length or content.
#pragma once

#include <wx/string.h>

#include <cstdint>

struct StatusLine {
    wxUniChar status = 0;  // '+' or '-'
    uint32_t code = 0;
    wxString text;  // may be empty, may start with spaces
};

// "+NNN" or "-NNN", optionally followed by one space and the text; '+' takes 200 to 299, '-'
// takes 400 to 499.
[[nodiscard]] bool ParseStatusLine(const wxString& line, StatusLine& out);

// The part of an input-data size line after '>': decimal digits only (no sign, no space),
// within 32 bits.
[[nodiscard]] bool ParseInputDataSize(const wxString& digits, uint32_t& size);

// The argument form of `text` on a command line: unchanged when non-empty and free of spaces,
// otherwise in single quotes with each single quote doubled.
wxString QuoteProtocolArg(const wxString& text);
