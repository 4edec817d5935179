// SPDX-License-Identifier: MIT
// Reading a configuration document an administrator names on the command line.
#pragma once

#include <wx/string.h>

#include <string>

// The whole file at `path` into `bytes`. A directory, a file that is not a regular one (a FIFO
// would block), one larger than a configuration document may be, or one that cannot be opened
// or read fails with `error` saying which, never with an exception.
bool ReadDocumentFile(const wxString& path, std::string& bytes, wxString& error);
