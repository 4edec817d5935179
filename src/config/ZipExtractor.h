// SPDX-License-Identifier: MIT
// Extracts a package archive into a directory. No entry may land outside that directory: names
// that climb out with "..", and absolute names, are refused; no symbolic link is created and no
// output file is ever opened through one.
#pragma once

#include <wx/ffile.h>
#include <wx/string.h>

#include <cstdint>

class wxZipEntry;
class wxZipInputStream;

// Called before each entry with the caller's base count plus the entry's offset in the
// archive; answers false to abort.
using ExtractProgress = bool (*)(uint64_t bytes, void* data);

class ZipExtractor {
public:
    ZipExtractor(const wxString& archivePath, const wxString& targetDir) : archive(archivePath), target(targetDir) {}

    // On failure `reason` is the short text that follows the archive's name in the message.
    [[nodiscard]] bool Run(ExtractProgress progress, void* data, uint64_t base, wxString& reason);

private:
    bool ExtractEntry(wxZipInputStream& zip, const wxZipEntry& entry, wxString& reason);
    bool CreateDirectory(const wxString& path, wxString& reason);
    bool ExtractFile(wxZipInputStream& zip, const wxZipEntry& entry, const wxString& path, wxString& reason);

    wxString archive;
    wxString target;
    wxString normalisedTarget;
    // A second handle on the archive for the entries' stored names.
    wxFFile headers;
};

// Absolute, with "." and ".." segments and repeated separators resolved as text ("/"-based).
wxString NormaliseLexically(const wxString& path);
// True when `path` is `dir` itself or lies below it, comparing whole components.
bool IsWithinDirectory(const wxString& path, const wxString& dir);
