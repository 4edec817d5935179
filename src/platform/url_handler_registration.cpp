// SPDX-License-Identifier: MIT
#include "platform/url_handler_registration.h"

#include "base/ProductIdentity.h"
#include "platform/command_output.h"
#include "platform/config_files.h"

#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The group in the record file that maps each scheme to the handler it had before registration.
constexpr char kRecordGroup[] = "FormerHandler";
// The mimeapps.list section whose scheme lines RemoveOwnDefault edits.
constexpr char kDefaultsSection[] = "[Default Applications]";
// XDG_DATA_DIRS's value when it is unset or relative.
constexpr char kDefaultDataDirs[] = "/usr/local/share:/usr/share";

// "https" becomes "x-scheme-handler/https", the MIME type that xdg-mime keys URL handlers by.
wxString MimeType(const wxString& scheme)
{
    return "x-scheme-handler/" + scheme;
}

// The XDG base directory rules: an unset or relative variable takes the default.
wxString XdgDir(const char* variable, const wxString& fallback)
{
    wxString dir;
    // A relative value such as "share" is treated like an unset one.
    if (!wxGetEnv(variable, &dir) || !dir.StartsWith("/"))
        return fallback;
    return dir;
}

wxString UserConfigDir()
{
    return XdgDir("XDG_CONFIG_HOME", wxFileName::GetHomeDir() + "/.config");
}

// A program run from its build tree finds the translated desktop entry the build made beside it
// (<build>/share/applications); installing the build puts it where the desktop looks.
wxString BuildTreeHint()
{
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    const wxString built = program.GetPath() + "/share/applications/" + UrlHandlerRegistration::kDesktopEntry;
    // Empty when no entry lies beside the program, so the message gets no hint.
    if (!wxFileName::FileExists(built))
        return wxString();
    return wxString::Format(_("; this program runs from its build tree: \"cmake --install %s\" (as root) installs "
                              "it with its desktop entry"),
                            program.GetPath());
}

wxArrayString DataDirs()
{
    wxArrayString dirs;
    // The user's own data directory comes first, then the system ones.
    dirs.Add(XdgDir("XDG_DATA_HOME", wxFileName::GetHomeDir() + "/.local/share"));
    // wxTOKEN_STRTOK drops empty fields, so "::/usr/share" yields only "/usr/share"; relative
    // entries are skipped below.
    wxStringTokenizer system(XdgDir("XDG_DATA_DIRS", kDefaultDataDirs), ":", wxTOKEN_STRTOK);
    while (system.HasMoreTokens()) {
        const wxString dir = system.GetNextToken();
        if (dir.StartsWith("/"))
            dirs.Add(dir);
    }
    return dirs;
}

wxString XdgMimeFailure(const CommandOutput& run)
{
    // Tells a missing xdg-mime apart from one that failed.
    if (!run.started)
        return _("xdg-mime could not be run (is xdg-utils installed?)");
    return wxString::Format(_("xdg-mime ended with status %d"), run.status);
}

// The names once each, in order, for a message.
wxString JoinUnique(const wxArrayString& names)
{
    wxArrayString seen;
    wxString joined;
    for (const wxString& name : names) {
        // Empty names (schemes that had no handler) are skipped, and repeats are kept once.
        if (name.empty() || seen.Index(name) != wxNOT_FOUND)
            continue;
        seen.Add(name);
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

// The list of handlers of a mimeapps.list value without `handler`; empty when none is left.
wxString WithoutHandler(const wxString& value, const wxString& handler)
{
    wxString kept;
    wxStringTokenizer entries(value, ";", wxTOKEN_STRTOK);
    while (entries.HasMoreTokens()) {
        // Entries are trimmed before comparing, and each kept one gets its ";" back: "a.desktop;
        // b.desktop" without b.desktop gives "a.desktop;".
        const wxString entry = entries.GetNextToken().Strip(wxString::both);
        if (entry != handler)
            kept += entry + ";";
    }
    return kept;
}

// Writes `text` over the file's content through the file itself: a mimeapps.list that is a
// symbolic link (into a dotfiles repository, say) stays one, and the file keeps its mode, owner
// and other links. The text only ever shrinks here, so writing from the start and then cutting
// the rest leaves no old bytes behind.
bool RewriteInPlace(const wxString& path, const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    // O_WRONLY without O_TRUNC: the file is cut only after all bytes are written, by ftruncate.
    const int fd = open(path.fn_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.length()) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.length() - done);
        // An interrupted write is retried; an error or a zero-byte write stops the loop as
        // incomplete.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<size_t>(written);
    }
    const bool complete = done == bytes.length() && ftruncate(fd, static_cast<off_t>(done)) == 0;
    // close is called even after a failure, and its own failure also counts.
    return close(fd) == 0 && complete;
}

}  // namespace

wxString UrlHandlerRegistration::RecordFile()
{
    return UserConfigFileFor(kVendorName, wxString(kProductName) + "-url-handler");
}

wxString UrlHandlerRegistration::FormerHandler(const wxString& scheme)
{
    const wxString path = RecordFile();
    // No record file means no former handler.
    if (!wxFileName::FileExists(path))
        return wxString();
    // Silences any wx log messages while the record file is read.
    wxLogNull quiet;
    wxFileConfig record(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    return record.Read(wxString(kRecordGroup) + "/" + scheme, wxString());
}

bool UrlHandlerRegistration::Register(wxString& message)
{
    const wxString product = kProductName;
    wxString error;
    wxArrayString formers;
    bool changed = false;
    // Without the desktop entry the loop below does nothing and the message says why.
    if (!EntryInstalled())
        error = wxString::Format(_("the desktop entry %s is not installed"), kDesktopEntry) + BuildTreeHint();
    for (const char* scheme : kSchemes) {
        // Stops at the first error; a failed QueryDefault sets `error` and leaves through here on
        // the next pass.
        if (!error.empty())
            break;
        wxString current;
        // A scheme already ours is skipped, so a second registration changes nothing and keeps the
        // first record.
        if (!QueryDefault(scheme, current, error) || current == kDesktopEntry)
            continue;
        // The former handler is on record before anything changes, so it is never lost.
        if (!WriteRecord(scheme, current, error) || !SetDefault(scheme, kDesktopEntry, error))
            break;
        // `current` may be empty when the scheme had no handler; that empty record later means
        // removing rather than restoring.
        formers.Add(current);
        changed = true;
    }
    if (!error.empty()) {
        message = wxString::Format(_("Cannot make %s the handler for web links: %s"), product, error);
        return false;
    }
    // Nothing changed when every scheme was already ours.
    if (!changed) {
        message = wxString::Format(_("%s is already the handler for web links."), product);
        return true;
    }
    message = wxString::Format(_("%s is now the handler for web links."), product);
    const wxString former = JoinUnique(formers);
    // Empty when no scheme had a former handler.
    if (!former.empty())
        message += "\n" + wxString::Format(_("--unregister-url-handler gives them back to %s."), former);
    return true;
}

bool UrlHandlerRegistration::Unregister(wxString& message)
{
    const wxString product = kProductName;
    wxString error;
    wxArrayString restored;
    bool changed = false;
    for (const char* scheme : kSchemes) {
        wxString current;
        if (!QueryDefault(scheme, current, error))
            break;
        // A handler the user chose since is theirs: it stays.
        if (current != kDesktopEntry)
            continue;
        // Empty when nothing was recorded, or when the scheme had no handler before.
        const wxString former = FormerHandler(scheme);
        // With no former handler the agent's line is removed from the user's list and the desktop
        // is asked whether it still names the agent; otherwise the former handler is set again.
        const bool done = former.empty() ? RemoveOwnDefault(scheme, error) && NoLongerOurs(scheme, error)
                                         : SetDefault(scheme, former, error);
        if (!done)
            break;
        // An empty former is added too; JoinUnique leaves it out of the message.
        restored.Add(former);
        changed = true;
    }
    if (!error.empty()) {
        message = wxString::Format(_("Cannot give web links back to their former handler: %s"), error);
        return false;
    }
    // Reached only without an error, so a failed run keeps the record for a later try.
    DeleteRecord();
    if (!changed) {
        message = wxString::Format(_("%s is not the handler for web links; nothing changed."), product);
        return true;
    }
    message = wxString::Format(_("%s is no longer the handler for web links."), product);
    const wxString former = JoinUnique(restored);
    if (!former.empty())
        message += "\n" + wxString::Format(_("Web links go to %s again."), former);
    return true;
}

bool UrlHandlerRegistration::EntryInstalled()
{
    // Looks in each data directory's applications subdirectory, the user's first.
    for (const wxString& dir : DataDirs())
        if (wxFileName::FileExists(dir + "/applications/" + kDesktopEntry))
            return true;
    return false;
}

bool UrlHandlerRegistration::QueryDefault(const wxString& scheme, wxString& handler, wxString& error)
{
    const CommandOutput run = RunForOutput(
        {"xdg-mime", "query", "default", static_cast<const char*>(MimeType(scheme).utf8_str())});
    if (!run.started || run.status != 0) {
        error = XdgMimeFailure(run);
        return false;
    }
    // Trimmed, so the trailing newline does not spoil comparisons with entry names.
    handler = wxString::FromUTF8(run.output).Strip(wxString::both);
    return true;
}

bool UrlHandlerRegistration::SetDefault(const wxString& scheme, const wxString& handler, wxString& error)
{
    const CommandOutput run =
        RunForOutput({"xdg-mime", "default", static_cast<const char*>(handler.utf8_str()),
                      static_cast<const char*>(MimeType(scheme).utf8_str())});
    if (!run.started || run.status != 0) {
        error = XdgMimeFailure(run);
        return false;
    }
    // xdg-mime accepts an entry the desktop then ignores (one it cannot find): ask again.
    wxString now;
    if (!QueryDefault(scheme, now, error))
        return false;
    if (now != handler) {
        // An empty answer is shown as "-".
        error = wxString::Format(_("the desktop still opens %s links with %s"), scheme, now.empty() ? "-" : now);
        return false;
    }
    return true;
}

bool UrlHandlerRegistration::NoLongerOurs(const wxString& scheme, wxString& error)
{
    // Another list the desktop reads (a desktop's own, or the administrator's) may still name
    // the agent: only the desktop's own answer tells.
    wxString now;
    if (!QueryDefault(scheme, now, error))
        return false;
    if (now == kDesktopEntry) {
        error = wxString::Format(_("the desktop still opens %s links with %s"), scheme, now);
        return false;
    }
    return true;
}

bool UrlHandlerRegistration::RemoveOwnDefault(const wxString& scheme, wxString& error)
{
    const wxString path = UserConfigDir() + "/mimeapps.list";
    wxString text;
    {
        wxLogNull quiet;
        wxFFile in(path, "rb");
        // A file that cannot be opened is left alone and counts as success.
        if (!in.IsOpened())
            return true;  // nothing of ours in it
        if (!in.ReadAll(&text, wxConvUTF8)) {
            error = wxString::Format(_("cannot read %s"), path);
            return false;
        }
    }
    const wxString key = MimeType(scheme) + "=";
    wxString changed;
    bool inDefaults = false;
    // wxTOKEN_RET_EMPTY_ALL keeps blank lines as tokens, and a newline is put back only between
    // tokens, so untouched lines come out as they went in.
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        wxString line = lines.GetNextToken();
        // Any section header starts or ends the defaults section; trailing spaces after the
        // bracket are ignored.
        if (line.StartsWith("["))
            inDefaults = line.Strip(wxString::trailing) == kDefaultsSection;
        else if (inDefaults && line.StartsWith(key)) {
            // "x-scheme-handler/https=<entry>;firefox.desktop;" keeps "firefox.desktop;"; a line
            // left with no handler is dropped entirely.
            const wxString kept = WithoutHandler(line.Mid(key.length()), kDesktopEntry);
            if (kept.empty())
                continue;
            line = key + kept;
        }
        changed += line;
        if (lines.HasMoreTokens())
            changed += "\n";
    }
    // An unchanged text is not written back, so the file is not touched.
    if (changed == text)
        return true;
    // The rebuilt text is never longer than the old one, which RewriteInPlace relies on.
    if (!RewriteInPlace(path, changed)) {
        error = wxString::Format(_("cannot write %s"), path);
        return false;
    }
    return true;
}

bool UrlHandlerRegistration::WriteRecord(const wxString& scheme, const wxString& handler, wxString& error)
{
    const wxString path = RecordFile();
    wxLogNull quiet;
    // The record's directory is made first, private; its result is not checked, and the write
    // below reports a failure.
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
    wxFileConfig record(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    // Flush puts the record on disk before Register changes the default.
    if (!record.Write(wxString(kRecordGroup) + "/" + scheme, handler) || !record.Flush()) {
        error = wxString::Format(_("cannot write %s"), path);
        return false;
    }
    return true;
}

void UrlHandlerRegistration::DeleteRecord()
{
    wxLogNull quiet;
    // A failure, such as a missing record file, is silent.
    wxRemoveFile(RecordFile());
}

namespace {

int Report(bool succeeded, const wxString& message)
{
    // Success goes to standard output and failure to standard error, with exit status 0 or 1.
    std::fprintf(succeeded ? stdout : stderr, "%s\n", static_cast<const char*>(message.utf8_str()));
    std::fflush(succeeded ? stdout : stderr);
    return succeeded ? 0 : 1;
}

}  // namespace

int RegisterUrlHandler()
{
    wxString message;
    // A fresh registration object per call; the exit status comes from Report.
    const bool succeeded = UrlHandlerRegistration().Register(message);
    return Report(succeeded, message);
}

int UnregisterUrlHandler()
{
    wxString message;
    const bool succeeded = UrlHandlerRegistration().Unregister(message);
    return Report(succeeded, message);
}
