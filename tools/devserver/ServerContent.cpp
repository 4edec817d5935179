// SPDX-License-Identifier: MIT
#include "ServerContent.h"

#include "ServerLimits.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <filesystem>
#include <sstream>

namespace devserver {

namespace {

// Compresses the whole input with one deflate call using Z_FINISH; the output buffer is sized from
// deflateBound (plus 32 spare bytes), so a single call can finish the stream. An empty result
// means init failed or the stream did not end.
std::string Deflate(const std::string& input, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string output(deflateBound(&stream, input.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? output : std::string();
}

}  // namespace

bool ServerContent::Load(const std::string& directory, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        error = "content directory " + directory + " does not exist";
        return false;
    }
    packagesDir_ = directory + "/packages";
    const std::string documentPath = directory + "/config.json";
    if (!fs::exists(documentPath, ec))
        return true;
    if (fs::file_size(documentPath, ec) > kMaxContentFileBytes) {
        error = documentPath + " is larger than the server serves";
        return false;
    }
    std::ifstream in(documentPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        error = "cannot read " + documentPath;
        return false;
    }
    document_ = text.str();
    hasDocument_ = true;
    return true;
}

// Gzip picks windowBits 31 and Zlib picks 15; both use the default compression level.
std::string ServerContent::CompressedDocument(Compression compression) const
{
    // windowBits 15 writes a zlib header, 15 + 16 a gzip header.
    return Deflate(document_, compression == Compression::Gzip ? 31 : 15);
}

// A valid document is parsed (comments allowed, no exceptions) and dumped compactly, for example
// "{\n \"a\": 1\n}" becomes {"a":1}. A document that does not parse has each CR and LF replaced by
// a space, so even a broken one fits on a single status line.
std::string ServerContent::DocumentOnOneLine() const
{
    const nlohmann::json parsed = nlohmann::json::parse(document_, nullptr, false, true);
    if (!parsed.is_discarded())
        return parsed.dump();
    std::string line = document_;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

// Only a bare file name passes: empty names, a leading dot (which covers "." and ".."),
// separators, NUL, CR and LF are refused. For example, "../x" fails on its first character and
// "a/../b" fails on the slash, while "a..b" passes because it has no separator.
bool IsSafePackageName(const std::string& name)
{
    if (name.empty() || name.front() == '.')
        return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == '\n' || c == '\r')
            return false;
    return true;
}

// The size is taken before the file is opened and is what SendPackage announces in its header.
// Each error text becomes the tail of a -404 reply.
bool ServerContent::OpenPackage(const std::string& name, std::ifstream& file, uint64_t& size,
                                std::string& error) const
{
    if (!IsSafePackageName(name)) {
        error = "Invalid package name";
        return false;
    }
    const std::string path = packagesDir_ + "/" + name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "No such package";
        return false;
    }
    size = std::filesystem::file_size(path, ec);
    file.open(path, std::ios::binary);
    if (ec || !file) {
        error = "Package not readable";
        return false;
    }
    return true;
}

}  // namespace devserver
