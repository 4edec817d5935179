// SPDX-License-Identifier: MIT
#include "platform/config_files.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace {

constexpr char kDefaultMachineConfigDir[] = "/etc/xdg";

wxString ConfigFileIn(const wxString& dir, const wxString& vendor, const wxString& product)
{
    // E.g. dir "/etc/xdg", vendor "v", product "p" gives "/etc/xdg/v/p.conf"; a trailing slash on
    // dir is kept as given.
    return dir + "/" + vendor + "/" + product + ".conf";
}

// The XDG rules ignore relative entries.
bool IsUsableDir(const wxString& dir)
{
    return dir.StartsWith("/");
}

}  // namespace

wxString UserConfigFileFor(const wxString& vendor, const wxString& product)
{
    wxString base;
    // Unset, or set to a relative path, falls back to .config in the home directory.
    if (!wxGetEnv("XDG_CONFIG_HOME", &base) || !IsUsableDir(base))
        base = wxFileName::GetHomeDir() + "/.config";
    return ConfigFileIn(base, vendor, product);
}

wxString MachineConfigFileFor(const wxString& vendor, const wxString& product)
{
    wxString dirs;
    wxGetEnv("XDG_CONFIG_DIRS", &dirs);
    // wxTOKEN_STRTOK skips empty entries; the first absolute entry wins, so "etc::/opt/xdg" gives
    // /opt/xdg/<vendor>/<product>.conf.
    wxStringTokenizer entries(dirs, ":", wxTOKEN_STRTOK);
    while (entries.HasMoreTokens()) {
        const wxString dir = entries.GetNextToken();
        if (IsUsableDir(dir))
            return ConfigFileIn(dir, vendor, product);
    }
    // Also reached when the variable is unset or holds no absolute entry.
    return ConfigFileIn(kDefaultMachineConfigDir, vendor, product);
}
