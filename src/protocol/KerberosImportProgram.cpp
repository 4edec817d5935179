// SPDX-License-Identifier: MIT
#include "protocol/KerberosImportProgram.h"

#include "base/Log.h"
#include "settings/AgentPaths.h"

bool RunImportProgram()
{
    // On Linux the login puts the user's tickets into the credential cache itself; there is no
    // logon ticket elsewhere to import and no helper to start.
    LogPrintfWide("Kerberos import program '%s' not started: this system has no logon ticket to import\n",
                  AgentPaths::Get().KerberosHelperPath());
    return false;
}
