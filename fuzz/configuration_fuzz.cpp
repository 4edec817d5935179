// SPDX-License-Identifier: MIT
// A configuration model from any bytes, as the server or a damaged backup file could hand them
// over: the first byte chooses whether the rest is read as it is or first compressed (zlib or
// gzip) so that the reader behind the decompression sees the same variety. Never a crash, and
// a model that reads well is complete.
#include "config/AgentConfiguration.h"
#include "settings/AgentPaths.h"

#include <wx/init.h>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Directories the model creates land below a scratch program directory in portable mode.
void UseScratchDirectory()
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/corvane-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string path = made ? made : "/tmp";
        if (FILE* flag = fopen((path + "/portable-flag").c_str(), "w"))
            fclose(flag);
        return path;
    }();
    AgentPaths::Get().ResetForTests(wxString::FromUTF8(dir));
}

std::string Compressed(const uint8_t* data, size_t size, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&stream, size), '\0');
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    if (size == 0)
        return 0;
    UseScratchDirectory();
    std::string document;
    switch (data[0] % 3) {
    case 0: document.assign(reinterpret_cast<const char*>(data + 1), size - 1); break;
    case 1: document = Compressed(data + 1, size - 1, 15); break;
    default: document = Compressed(data + 1, size - 1, 15 + 16); break;
    }
    wxMemoryBuffer bytes;
    bytes.AppendData(document.data(), document.size());
    const auto configuration = AgentConfiguration::FromDocument(bytes);
    if (configuration->configured && !configuration->cacheState.is_object())
        __builtin_trap();
    for (const auto& engine : configuration->engines) {
        if (!engine->valid || configuration->FindConfig(engine->id, false) == nullptr)
            __builtin_trap();
    }
    for (size_t i = 0; configuration->PackageAt(i); ++i) {
        if (!configuration->PackageAt(i)->valid)
            __builtin_trap();
    }
    return 0;
}
