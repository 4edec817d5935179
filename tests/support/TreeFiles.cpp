// SPDX-License-Identifier: MIT
#include "support/TreeFiles.h"

#include "support/TempDir.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

constexpr size_t kShownFileBytes = 200;

// Small files by their bytes, larger ones by size and hash, so that a failing comparison stays
// readable.
std::string FileSummary(const std::string& path, const fs::file_status& status)
{
    const std::string bytes = ReadFile(path);
    const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
    const std::string shown = bytes.size() <= kShownFileBytes
                                  ? bytes
                                  : "<" + std::to_string(bytes.size()) + " bytes, hash " +
                                        std::to_string(std::hash<std::string>()(bytes)) + ">";
    return (executable ? "[x]" : "") + shown;
}

}  // namespace

TreeSnapshot SnapshotTree(const std::string& root)
{
    TreeSnapshot snapshot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            snapshot[relative] = "link:" + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(status))
            snapshot[relative] = "dir";
        else
            snapshot[relative] = FileSummary(it->path().string(), status);
    }
    return snapshot;
}

void WriteTree(const std::string& root, const std::map<std::string, std::string>& items)
{
    fs::create_directories(root);
    for (const auto& [path, content] : items) {
        if (!path.empty() && path.back() == '/')
            fs::create_directories(root + "/" + path);
        else
            WriteFile(root + "/" + path, content);
    }
}

namespace {

void Put16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& bytes)
{
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

// Written byte by byte rather than with the framework's writer, which would clean up the
// hostile names the tests need.
void WriteZip(const std::string& path, const std::vector<ZipItem>& items)
{
    std::string local;
    std::string central;
    for (const ZipItem& item : items) {
        const bool deflated = item.kind == ZipItem::kFile && !item.content.empty();
        const std::string data = deflated ? RawDeflate(item.content) : item.content;
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(item.content.data()),
                                   static_cast<uInt>(item.content.size()));
        const auto offset = static_cast<uint32_t>(local.size());
        std::string common;
        Put16(common, 20);                  // version needed
        Put16(common, 0);                   // flags
        Put16(common, deflated ? 8 : 0);    // method
        Put32(common, 0);                   // time and date
        Put32(common, crc);
        Put32(common, static_cast<uint32_t>(data.size()));
        Put32(common, static_cast<uint32_t>(item.content.size()));
        Put16(common, static_cast<unsigned>(item.name.size()));
        Put16(common, 0);                   // extra length
        Put32(local, 0x04034b50);
        local += common + item.name + data;
        const unsigned type = item.kind == ZipItem::kDirectory ? S_IFDIR : item.kind == ZipItem::kSymlink ? S_IFLNK : S_IFREG;
        Put32(central, 0x02014b50);
        Put16(central, (3 << 8) | 20);      // made by Unix
        central += common;
        Put16(central, 0);                  // comment length
        Put16(central, 0);                  // disk
        Put16(central, 0);                  // internal attributes
        const unsigned permissions = item.kind == ZipItem::kFile && !item.executable ? 0644u : 0755u;
        Put32(central, ((type | permissions) << 16) | (item.kind == ZipItem::kDirectory ? 0x10 : 0));
        Put32(central, offset);
        central += item.name;
    }
    std::string end;
    Put32(end, 0x06054b50);
    Put32(end, 0);
    Put16(end, static_cast<unsigned>(items.size()));
    Put16(end, static_cast<unsigned>(items.size()));
    Put32(end, static_cast<uint32_t>(central.size()));
    Put32(end, static_cast<uint32_t>(local.size()));
    Put16(end, 0);
    WriteFile(path, local + central + end);
}
