// SPDX-License-Identifier: MIT
#include "platform/os_version.h"

#include <wx/utils.h>

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

bool ParseKernelRelease(const char* release, int& major, int& minor)
{
    // Both numbers must be read: "6.1.0-18-amd64" gives 6 and 1, while "6" or "abc" give false.
    return release != nullptr && sscanf(release, "%d.%d", &major, &minor) == 2;
}

wxString OsVersionString()
{
    int major = 0;
    int minor = 0;
    struct utsname name;
    if (uname(&name) != 0 || !ParseKernelRelease(name.release, major, minor))
        wxGetOsVersion(&major, &minor);
    return wxString::Format("LINUX-%d.%d", major, minor);
}

bool IsOs64Bit()
{
    struct utsname name;
    if (uname(&name) != 0)
        return wxIsPlatform64Bit();
    // "x86_64", "aarch64" and "ppc64le" contain "64"; s390x does not, so it is named.
    return strstr(name.machine, "64") != nullptr || strcmp(name.machine, "s390x") == 0;
}
