// SPDX-License-Identifier: MIT
#include "app/WindowlessCommands.h"

#include "app/CommandLine.h"
#include "app/DocumentFile.h"
#include "base/Log.h"
#include "base/ProductIdentity.h"
#include "config/AgentConfiguration.h"
#include "config/CacheStateFile.h"
#include "config/ConfigBackup.h"
#include "config/ConfigurationCheck.h"
#include "engines/ExternalBrowser.h"
#include "engines/RouteExplanation.h"
#include "platform/url_handler_registration.h"
#include "settings/AgentOptions.h"
#include "settings/AgentPaths.h"
#include "settings/AgentSettings.h"

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Exit status for a command line the parser rejects, and for one that names no windowless command.
constexpr int kUsageError = 2;


// Writes the UTF-8 bytes with no conversion by the C library and flushes at once, so stdout and
// stderr lines keep their order.
void Print(FILE* stream, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    fwrite(utf8.data(), 1, utf8.length(), stream);
    fflush(stream);
}

// Where a configuration read from the backup came from and when, for scripts that check it.
wxString SavedCopyLine(const wxString& path)
{
    // The file's modification time stands for when it was retrieved. Without a valid time,
    // "unknown" is printed.
    const wxDateTime retrieved = wxFileName(path).GetModificationTime();
    const wxString when = retrieved.IsValid() ? retrieved.FormatISOCombined(' ') : wxString("unknown");
    return "configuration: saved copy at " + path + ", retrieved " + when + "\n";
}

// An empty `documentPath` means the backup configuration; otherwise the named file is read. A
// non-empty `error` signals failure even when a configuration object is returned, such as a backup
// that loads but is not configured.
std::unique_ptr<AgentConfiguration> ConfigurationFrom(const wxString& documentPath, wxString& error)
{
    if (documentPath.empty()) {
        const wxString backup = ExpectedBackupPath();
        if (!wxFileName::FileExists(backup)) {
            error = "no usable backup configuration at " + backup + " (no connection has saved one yet)";
            return nullptr;
        }
        // Printed before loading, so the line appears even when the backup then proves unusable.
        Print(stdout, SavedCopyLine(backup));
        auto configuration = AgentConfiguration::FromBackupFile(backup);
        if (!configuration || !configuration->configured)
            error = "no usable backup configuration at " + backup;
        return configuration;
    }
    std::string bytes;
    wxString reason;
    if (!ReadDocumentFile(documentPath, bytes, reason)) {
        error = "cannot read " + documentPath;
        return nullptr;
    }
    wxMemoryBuffer document;
    document.AppendData(bytes.data(), bytes.size());
    // A document given on the command line is parsed without any cache state.
    NoCacheState noState;
    auto configuration = AgentConfiguration::FromDocument(document, noState);
    if (!configuration || !configuration->configured)
        error = documentPath + " is not a usable configuration document";
    return configuration;
}

// Without "--config-file" the path stays empty and the backup is used. The exit status is the
// ExplainStatus that ExplainRoute answers.
int ExplainUrl(const wxCmdLineParser& parser, const AgentOptions& options, const wxString& url)
{
    wxString documentPath;
    (void)parser.Found("config-file", &documentPath);
    wxString error;
    const std::unique_ptr<AgentConfiguration> configuration = ConfigurationFrom(documentPath, error);
    // The error text is checked, not the pointer, since a loaded but unconfigured configuration
    // also counts as failure.
    if (!error.empty()) {
        Print(stdout, "error: " + error + "\n");
        return kExplainBadConfiguration;
    }
    OpenUrlRequest request;
    request.url = url;
    // The session named with "-o", if any, becomes the configuration to route within.
    request.configurationId = options.open;
    request.strictConfiguration = parser.Found("strict");
    // The settings store exists only long enough to read the default-browser setting, and is
    // destroyed before routing is explained.
    AgentSettings::Create();
    const AgentSettings* settings = AgentSettings::Get();
    const ExternalBrowserSetting external{settings->IsDefaultBrowserEnabled(), settings->GetDefaultBrowser()};
    AgentSettings::Destroy();
    DesktopBrowserDiscovery discovery;
    wxString out;
    const ExplainStatus status = ExplainRoute(*configuration, request, external, discovery, out);
    Print(stdout, out);
    return status;
}

int CheckConfig(const wxString& path)
{
    std::string bytes;
    wxString reason;
    // A read failure prints the file and the reason on separate lines and exits with kCheckErrors.
    if (!ReadDocumentFile(path, bytes, reason)) {
        Print(stdout, "error: cannot read " + path + "\n");
        Print(stdout, "reason: " + reason + "\n");
        return kCheckErrors;
    }
    // Only a backup copy gets the saved-copy line with its retrieval time.
    if (IsBackupPath(path))
        Print(stdout, SavedCopyLine(path));
    wxString out;
    const CheckStatus status = CheckConfigurationDocument(bytes, out);
    Print(stdout, out);
    return status;
}

// Parse(false) does not print usage itself. -1 (help asked) and an explicit -h print usage to
// stdout with status 0, while a parse error prints it to stderr with kUsageError. The first
// command found wins, in this order: register, unregister, check-config, explain-url.
int RunParsed(wxCmdLineParser& parser)
{
    const int parsed = parser.Parse(false);
    if (parsed == -1 || parser.Found("h")) {
        Print(stdout, parser.GetUsageString());
        return 0;
    }
    if (parsed != 0) {
        Print(stderr, parser.GetUsageString());
        return kUsageError;
    }
    AgentOptions options;
    // Applied first, so options such as "-o" are in place when ExplainUrl reads them.
    ApplyCommandLine(parser, options);
    if (parser.Found("register-url-handler"))
        return RegisterUrlHandler();
    if (parser.Found("unregister-url-handler"))
        return UnregisterUrlHandler();
    wxString value;
    if (parser.Found("check-config", &value))
        return CheckConfig(value);
    if (parser.Found("explain-url", &value))
        return ExplainUrl(parser, options, value);
    // None of the four commands was given.
    return kUsageError;
}

}  // namespace

// Scans the raw arguments before any parser exists. "agent --check-config=a.xml" answers true,
// while "agent -- --help" answers false, since scanning stops at "--".
bool WantsWindowlessCommand(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const wxString argument = wxString::FromUTF8(argv[i]);
        if (argument == "--")
            break;
        if (IsWindowlessOption(argument))
            return true;
    }
    return false;
}

// Starts only the non-GUI part of the framework, parses with the same table as the windowed agent,
// and runs one command. If the framework cannot start, it returns 1 without cleanup.
int RunWindowlessCommand(int argc, char** argv)
{
    // A console application: the toolkit's GUI, and with it the X server, is never touched.
    auto* application = new wxAppConsole;
    // Set before wxEntryStart, so the framework initialises this console application rather than
    // creating one of its own.
    wxAppConsole::SetInstance(application);
    if (!wxEntryStart(argc, argv)) {
        std::fputs("cannot initialise the framework\n", stderr);
        return 1;
    }
    // The vendor and product names are set, and the paths object is given the application name, so
    // path lookups such as the backup path use the windowed agent's names.
    application->SetVendorName(kVendorName);
    application->SetAppName(kProductName);
    AgentPaths::Get().SetApplicationName(application->GetAppName());
    EnableLogging(false);
    int status = kUsageError;
    {
        // Scoped so the parser is destroyed before wxEntryCleanup.
        wxCmdLineParser parser(argc, argv);
        // Help and verbose come first, as the framework adds them in the windowed agent, so the
        // usage text lists the entries in the same order.
        parser.AddSwitch("h", "help", "Show this help message", wxCMD_LINE_OPTION_HELP);
        parser.AddSwitch("", "verbose", "Generate verbose log messages");
        DescribeCommandLine(parser);
        status = RunParsed(parser);
    }
    wxEntryCleanup();
    return status;
}
