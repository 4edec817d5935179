// SPDX-License-Identifier: MIT
#include "platform/desktop_browser.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>

#include <memory>

namespace {

// Owners that release GLib results with the matching free function when they leave scope, early
// returns included.
struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct StrvDeleter {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};
using StrvPtr = std::unique_ptr<gchar*, StrvDeleter>;

struct GFreeDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using TextPtr = std::unique_ptr<gchar, GFreeDeleter>;

// GLib hands back UTF-8; a null pointer becomes empty text instead of being read.
wxString FromUtf8(const char* text)
{
    return text == nullptr ? wxString() : wxString::FromUTF8(text);
}

}  // namespace

wxString DefaultWebBrowserId()
{
    const gchar* argv[] = {"xdg-settings", "get", "default-web-browser", nullptr};
    gchar* out = nullptr;
    gint status = 0;
    // Standard output is captured into `out`; standard error goes to /dev/null.
    const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                      nullptr, nullptr, &out, nullptr, &status, nullptr);
    // Owned before the checks, so the captured text is freed on every path.
    const TextPtr output(out);
    if (!ran || !g_spawn_check_wait_status(status, nullptr))
        return wxString();
    // Trimming both ends drops the newline the tool prints after the id.
    return FromUtf8(output.get()).Trim(true).Trim(false);
}

wxString DesktopEntryCommand(const wxString& desktopId)
{
    if (desktopId.empty())
        return wxString();
    GDesktopAppInfo* info = g_desktop_app_info_new(desktopId.utf8_str());
    if (info == nullptr)
        return wxString();
    // The command line belongs to `info`, so it is copied into a wxString before the object is
    // released.
    const wxString command = FromUtf8(g_app_info_get_commandline(G_APP_INFO(info)));
    g_object_unref(info);
    return command;
}

bool SplitCommandLine(const wxString& command, std::vector<wxString>& arguments, wxString& error)
{
    arguments.clear();
    gint count = 0;
    gchar** parts = nullptr;
    GError* failure = nullptr;
    // On failure GLib fills `failure`, which is freed once its message is copied; `arguments`
    // stays empty.
    if (!g_shell_parse_argv(command.utf8_str(), &count, &parts, &failure)) {
        const ErrorPtr owned(failure);
        error = FromUtf8(owned->message);
        return false;
    }
    const StrvPtr owned(parts);
    for (gint i = 0; i < count; ++i)
        arguments.push_back(FromUtf8(parts[i]));
    return true;
}

long StartDetachedProgram(const std::vector<wxString>& arguments, wxString& error)
{
    // 0 stands for failure, so an empty list is refused with a reason before anything is spawned.
    if (arguments.empty()) {
        error = "empty command";
        return 0;
    }
    // The UTF-8 copies that `argv` points into; they must outlive the g_spawn_async call.
    std::vector<wxCharBuffer> utf8;
    utf8.reserve(arguments.size());
    for (const wxString& argument : arguments)
        utf8.push_back(argument.utf8_str());
    std::vector<gchar*> argv;
    for (wxCharBuffer& argument : utf8)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Without G_SPAWN_DO_NOT_REAP_CHILD the program is started through an intermediate child
    // that GLib reaps, so it ends up a child of init.
    GPid pid = 0;
    GError* failure = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid, &failure)) {
        const ErrorPtr owned(failure);
        error = FromUtf8(owned->message);
        return 0;
    }
    return static_cast<long>(pid);
}
