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
    if (mode_ != kUndecided)
        return mode_;
    const bool portable = wxFileName::FileExists(DefaultConfigFile()) ||
                          wxFileName::FileExists(ProgramDir() + "/portable-flag");
    mode_ = portable ? kPortable : kInstalled;
    return mode_;
}

wxString AgentPaths::ProgramDir()
{
    if (programDir_.empty()) {
        programDir_ = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
        LogPrintfWide("program path: %s", programDir_);
    }
    return programDir_;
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
    if (configFile_.empty())
        location = DefaultConfigFile();
    else if (IsAbsolutePathText(configFile_))
        location = configFile_;
    else
        location = ProgramDir() + "/" + configFile_;
    LogPrintfWide("config-location: %s", location);
    return location;
}

wxString AgentPaths::TempDir()
{
    if (!tempDir_.empty())
        return tempDir_;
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
    return UserDataDirFor(applicationName_);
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

void AgentPaths::ResetForTests(const wxString& programDir)
{
    *this = AgentPaths();
    programDir_ = programDir;
}
