// SPDX-License-Identifier: MIT
// The server's command line. Every flag lives in one table that also writes --help.
#pragma once

#include "FaultPlan.h"

#include <string>
#include <vector>

namespace devserver {

enum class DigestKind { Md5, Sha1 };
enum class Compression { Zlib, Gzip };

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string certFile;
    std::string keyFile;
    std::string saveCertFile;
    std::string contentDir;
    std::string usersFile;  // default: users.json in the content directory
    std::string keytab;
    std::string scriptFile;
    bool noAuth = false;
    DigestKind digest = DigestKind::Sha1;
    Compression compression = Compression::Zlib;
    bool configInStatus = false;
    std::vector<std::string> features;
    bool noTnConfig = false;
    bool feat400 = false;
    bool refuseZjson = false;
    bool refuseJson = false;
    FaultPlan faults;
    int idleTimeoutSeconds = 0;
    int writeTimeoutSeconds = 0;
    int maxClients = 0;
};

ServerOptions DefaultServerOptions();

enum class ParseOutcome { Run, Help, Error };
ParseOutcome ParseServerOptions(int argc, const char* const* argv, ServerOptions& options, std::string& error);
std::string ServerHelpText(const char* program);

}  // namespace devserver
