// SPDX-License-Identifier: MIT
#include "platform/private_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr mode_t kPrivateMode = 0700;
constexpr mode_t kOthersBits = 0077;

// mkdir -p, every new directory private from the start.
bool MakeDirectories(const std::string& path, std::string& error)
{
    // Each prefix up to a slash, skipping the leading one: "/run/a/b" makes "/run", "/run/a", then
    // "/run/a/b" on the last pass with npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        // EEXIST is accepted, so existing parents keep their modes; only the final path is checked
        // afterwards.
        if (!prefix.empty() && mkdir(prefix.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
            error = strerror(errno);
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

wxString Text(const std::string& bytes)
{
    return wxString::FromUTF8(bytes.c_str());
}

}  // namespace

bool PreparePrivateDirectory(const wxString& path, wxString& problem)
{
    const std::string native = path.utf8_string();
    // Relative paths are refused, since MakeDirectories builds its prefixes from a leading slash.
    if (native.empty() || native[0] != '/') {
        problem = wxString::Format("%s is not an absolute path", path);
        return false;
    }
    std::string error;
    if (!MakeDirectories(native, error)) {
        problem = wxString::Format("cannot create %s: %s", path, Text(error));
        return false;
    }
    struct stat info {};
    // lstat, not stat: a symbolic link at `path` is not followed and fails the directory test
    // below.
    if (lstat(native.c_str(), &info) != 0) {
        problem = wxString::Format("cannot examine %s: %s", path, Text(strerror(errno)));
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = wxString::Format("%s is not a directory", path);
        return false;
    }
    // Compared with the effective user, the one whose files this process creates.
    if (info.st_uid != geteuid()) {
        problem = wxString::Format("%s belongs to user %lu, not to this user", path,
                                   static_cast<unsigned long>(info.st_uid));
        return false;
    }
    // Any group or other bit fails; the message shows the mode as, for example, 755.
    if ((info.st_mode & kOthersBits) != 0) {
        problem = wxString::Format("%s is open to other users (mode %03o)", path,
                                   static_cast<unsigned>(info.st_mode & 0777));
        return false;
    }
    return true;
}

bool IsOwnDirectory(const wxString& path)
{
    struct stat info {};
    // stat follows links here, unlike PreparePrivateDirectory.
    return stat(path.utf8_string().c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}
