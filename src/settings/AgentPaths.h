// SPDX-License-Identifier: MIT
// The process-wide run-time paths: installed or portable mode, the program, configuration,
// temporary and data directories, the log files and the operating-system version string.
// Created before the application object and never destroyed.
#pragma once

#include "base/ProductIdentity.h"

#include <wx/string.h>

#include <cstdint>

class AgentPaths {
public:
    enum : int32_t { kUndecided = 0, kInstalled = 1, kPortable = 2 };

    static AgentPaths& Get();

    // Option values from the command line or an option string.
    void SetConfigFile(const wxString& value) { configFile = value; }
    void SetTempDirOption(const wxString& value) { tempDir = value; }
    void SetSharedDir(const wxString& value) { sharedDir = value; }
    void SetCacheDir(const wxString& value) { cacheDir = value; }
    void ForcePortable() { mode = kPortable; }
    // The name the installed data directory is named after; the product's until start-up
    // gives the application's.
    void SetApplicationName(const wxString& name) { applicationName = name; }
    // The debug switch: opens "corvane-log.txt" in the temporary directory as the active log.
    void SwitchToDebugLog();

    int32_t Mode();
    wxString ProgramDir();
    wxString ConfigLocation();
    wxString DefaultConfigFile();
    wxString ConfigFileOption() const { return configFile; }
    wxString TempDir();
    wxString TempFilePath(const wxString& name, bool withProductPrefix);
    // The one data directory: below the program in portable mode, else named after the
    // application name.
    wxString DataDir();
    // The data directory of the product's former name, which start-up moves to DataDir(); empty
    // in portable mode, where the data has always lived below the program.
    wxString FormerDataDir();
    wxString AgentLogPath();
    // The message catalogues of an installed agent (<prefix>/share/locale), found from the
    // program's directory (<prefix>/bin), so that an installation under any prefix finds them.
    wxString InstalledCatalogueDir();
    wxString SharedDir() const { return sharedDir; }
    wxString CacheDir() const { return cacheDir; }
    wxString OsVersion();

    // Tests only: forget every decision and option, and use `dir` as program directory.
    void ResetForTests(const wxString& dir = wxString());

private:
    AgentPaths() = default;

    int32_t mode = kUndecided;
    wxString configFile;
    wxString tempDir;
    wxString programDir;
    wxString sharedDir;
    wxString cacheDir;
    wxString applicationName = kProductName;
};

// True for "/x" and "\x": the forms a configured path is taken as absolute in.
bool IsAbsolutePathText(const wxString& path);
