// SPDX-License-Identifier: MIT
// Settings files as a user, an administrator or a damaged disk may leave them: any bytes are
// read without a crash, every entry can be read, and a write keeps the new value readable.
#include "settings/SettingsFile.h"

#include <wx/init.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kMaxDepth = 8;

// Reads every entry of the current group and of its sub-groups in every type.
void ReadAll(wxConfigBase& config, int depth)
{
    wxString name;
    long index = 0;
    for (bool more = config.GetFirstEntry(name, index); more; more = config.GetNextEntry(name, index)) {
        wxString text;
        long number = 0;
        bool flag = false;
        (void)config.Read(name, &text);
        (void)config.Read(name, &number);
        (void)config.Read(name, &flag);
    }
    if (depth >= kMaxDepth)
        return;
    wxArrayString groups;
    for (bool more = config.GetFirstGroup(name, index); more; more = config.GetNextGroup(name, index))
        groups.Add(name);
    for (const wxString& group : groups) {
        const wxString previous = config.GetPath();
        config.SetPath(group);
        ReadAll(config, depth + 1);
        config.SetPath(previous);
    }
}

const std::string& FilePath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/settings-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr)
            abort();
        return std::string(dir) + "/Corvane.conf";
    }();
    return path;
}

void WriteBytes(const uint8_t* data, size_t size)
{
    FILE* file = fopen(FilePath().c_str(), "wb");
    if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer toolkit;
    WriteBytes(data, size);
    {
        auto settings = SettingsFile::Open(FilePath(), SettingsFile::Access::ReadWrite);
        settings->SetPath("/Agent");
        ReadAll(*settings, 0);
        settings->SetPath("/");
        ReadAll(*settings, 0);
        if (!settings->IsWritable())
            return 0;
        settings->SetPath("/Agent");
        if (!settings->Write("FuzzWritten", "value 1") || !settings->Flush())
            abort();
    }
    auto reread = SettingsFile::Open(FilePath(), SettingsFile::Access::ReadOnly);
    wxString value;
    if (!reread->Read("/Agent/FuzzWritten", &value) || value != "value 1")
        abort();
    return 0;
}
