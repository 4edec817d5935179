// SPDX-License-Identifier: MIT
#include "config/ConfigDocument.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "config/TolerantJsonReader.h"

#include <wx/mstream.h>
#include <wx/zstream.h>

#include <string_view>

namespace {

constexpr size_t kInflateChunkBytes = 64 * 1024;

void LogReaderMessages(const TolerantJsonReader& reader)
{
    for (const std::string& message : reader.Messages())
        LogPrintf("Configuration document, %s", message.c_str());
    LogPrintf("Configuration document: %d errors, %d warnings", reader.ErrorCount(), reader.WarningCount());
}

}  // namespace

bool IsCompressedDocument(const void* bytes, size_t size)
{
    if (size <= kCompressedDocumentMinBytes)
        return false;
    const auto* b = static_cast<const unsigned char*>(bytes);
    return (b[0] == 0x1F && b[1] == 0x8B) || (b[0] == 0x78 && b[1] == 0x9C);
}

bool InflateDocument(const void* bytes, size_t size, std::string& text)
{
    // The stream reports damaged data through the framework's log as well as its state.
    FrameworkErrorScope quiet;
    wxMemoryInputStream compressed(bytes, size);
    wxZlibInputStream stream(compressed, wxZLIB_AUTO);
    text.clear();
    char chunk[kInflateChunkBytes];
    for (;;) {
        stream.Read(chunk, sizeof chunk);
        const size_t got = stream.LastRead();
        if (text.size() + got > kMaxDocumentBytes) {
            LogPrintf("Configuration document: more than %zu bytes when decompressed", kMaxDocumentBytes);
            return false;
        }
        text.append(chunk, got);
        const wxStreamError state = stream.GetLastError();
        if (state == wxSTREAM_EOF)
            return true;
        if (state != wxSTREAM_NO_ERROR || got == 0) {
            LogPrintf("Configuration document: compressed data is damaged");
            return false;
        }
    }
}

bool ReadConfigDocument(const void* bytes, size_t size, nlohmann::ordered_json& root)
{
    if (size > kMaxDocumentBytes) {
        LogPrintf("Configuration document: more than %zu bytes", kMaxDocumentBytes);
        return false;
    }
    std::string inflated;
    std::string_view text(static_cast<const char*>(bytes), size);
    if (IsCompressedDocument(bytes, size)) {
        if (!InflateDocument(bytes, size, inflated))
            return false;
        text = inflated;
    }
    TolerantJsonReader reader;
    const int errors = reader.Parse(text, root);
    if (errors != 0 || reader.WarningCount() != 0)
        LogReaderMessages(reader);
    if (errors != 0)
        return false;
    if (!root.is_object()) {
        LogPrintf("Configuration document: the root is not an object");
        return false;
    }
    return true;
}
