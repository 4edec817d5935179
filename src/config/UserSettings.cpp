// SPDX-License-Identifier: MIT
#include "config/UserSettings.h"

#include "base/FrameworkErrorScope.h"
#include "config/AgentConfiguration.h"
#include "config/DirectoryKinds.h"

#include <wx/convauto.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

namespace {

constexpr char kUserSettingsFile[] = "userSettings.ini";

}  // namespace

namespace {

// The browser keeps its settings in its own session directory; one that still writes the file
// into the data directory, where its session used to be, is read there.
wxString UserSettingsPath()
{
    const wxString browsers = BrowserSessionDirectory(true) + wxFILE_SEP_PATH + kUserSettingsFile;
    if (wxFileName::FileExists(browsers))
        return browsers;
    return ResolveDirectory(DirectoryKind::kData, kUserSettingsFile, true);
}

}  // namespace

wxString ReadUserSetting(const wxString& keyPath, const wxString& fallback)
{
    FrameworkErrorScope quiet;
    const wxString path = UserSettingsPath();
    wxFileConfig settings(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE, wxConvAuto());
    return settings.Read(keyPath, fallback);
}

wxString StartPage(const AgentConfiguration& configuration, const wxString& requestedUrl)
{
    if (!configuration.configured)
        return wxString();
    wxString url = requestedUrl;
    if (url.empty()) {
        if (!configuration.browserInstanceMade && ReadUserSetting("general/startup", "homepage") == "lastSession")
            return wxString();
        url = configuration.HomePage();
        if (url.empty())
            url = "about:blank";
    }
    if (url.find(':') == wxString::npos)
        url = "http://" + url;
    return url;
}
