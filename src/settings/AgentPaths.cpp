// SPDX-License-Identifier: MIT
#include "settings/AgentPaths.h"

#include "base/FrameworkErrorScope.h"
#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "platform/os_version.h"
#include "platform/user_dirs.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

bool IsAbsolutePathText(const wxString& path)
{
    return path.StartsWith("/") || path.StartsWith("\\");
}

AgentPaths& AgentPaths::Get()
{
    static AgentPaths* instance = new AgentPaths;
    return *instance;
}

int32_t AgentPaths::Mode()
{
    if (mode != kUndecided)
        return mode;
    const bool portable = wxFileName::FileExists(DefaultConfigFile()) ||
                          wxFileName::FileExists(ProgramDir() + "/portable-flag");
    mode = portable ? kPortable : kInstalled;
    return mode;
}

wxString AgentPaths::ProgramDir()
{
    if (programDir.empty()) {
        programDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
        LogPrintfWide("program path: %s", programDir);
    }
    return programDir;
}

wxString AgentPaths::InstalledCatalogueDir()
{
    wxFileName dir = wxFileName::DirName(ProgramDir() + "/" + CORVANE_CATALOGUES_FROM_PROGRAM);
    dir.Normalize(wxPATH_NORM_DOTS);
    return dir.GetPath();
}

wxString AgentPaths::DefaultConfigFile()
{
    return ProgramDir() + "/etc/corvane-agent.config";
}

wxString AgentPaths::ConfigLocation()
{
    wxString location;
    if (configFile.empty())
        location = DefaultConfigFile();
    else if (IsAbsolutePathText(configFile))
        location = configFile;
    else
        location = ProgramDir() + "/" + configFile;
    LogPrintfWide("config-location: %s", location);
    return location;
}

wxString AgentPaths::TempDir()
{
    if (!tempDir.empty())
        return tempDir;
    if (Mode() == kPortable) {
        const wxString dir = ProgramDir() + "/tmp";
        FrameworkErrorScope quiet;
        if (!wxFileName::DirExists(dir))
            wxFileName::Mkdir(dir, 0755);
        return dir;
    }
    return wxFileName::GetTempDir();
}

wxString AgentPaths::TempFilePath(const wxString& name, bool withProductPrefix)
{
    wxString path = TempDir();
    if (!path.empty())
        path += "/";
    if (withProductPrefix)
        path += "corvane";
    return path + name;
}

void AgentPaths::SwitchToDebugLog()
{
    LogPrintf("switch to debug");
    OpenLogFile(TempFilePath("-log.txt", true));
}

wxString AgentPaths::DataDir()
{
    if (Mode() == kPortable)
        return ProgramDir() + "/data";
    return UserDataDirFor(applicationName);
}

wxString AgentPaths::FormerDataDir()
{
    if (Mode() == kPortable)
        return wxString();
    return UserDataDirFor(kFormerProductName);
}

wxString AgentPaths::AgentLogPath()
{
    return DataDir() + "/data/agent.log";
}

wxString AgentPaths::OsVersion()
{
    return OsVersionString();
}

void AgentPaths::ResetForTests(const wxString& dir)
{
    *this = AgentPaths();
    programDir = dir;
}
