// SPDX-License-Identifier: MIT
#include "ServerOptions.h"

#include "ServerLimits.h"

#include <charconv>
#include <functional>

namespace devserver {

namespace {

// Copied by DefaultServerOptions. --features replaces the whole list, and --no-tn-config drops
// TN-CONFIG only when the FEAT reply is built.
const char* const kDefaultFeatures[] = {"TN-CONFIG", "TN-SCHEME", "TN-BINARYPATCH", "TN-MULTIWORKER",
                                        "TN-FILESUBSTITUTION"};

using Setter = std::function<bool(ServerOptions&, const std::string&, std::string&)>;

// One row per flag. The same row drives parsing and the --help text, so adding a row adds both.
struct Flag {
    const char* name;
    const char* argument;  // nullptr for a switch
    const char* help;
    Setter set;
};

// The whole text must be a decimal number within [low, high]. For example, "80x" fails because the
// parse stops before the end, and "70000" for --port fails the range check; the error names both
// bounds.
bool ToInt(const std::string& text, int low, int high, int& value, std::string& error)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high) {
        error = "'" + text + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    return true;
}

// Empty parts are dropped, so "A,,B," gives A and B, and an empty text gives no parts. Tracing
// "A,B": comma 1 yields "A" and start becomes 2; find then returns npos, clamped to 3, which
// yields "B"; start becomes 4 and the loop ends.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return parts;
}

// A function-local static is built once on first use. Its order is the order in which --help lists
// the flags.
const std::vector<Flag>& Flags()
{
    static const std::vector<Flag> flags = {
        {"--host", "ADDR", "listen on this IPv4 or IPv6 address (default 127.0.0.1)",
         [](ServerOptions& o, const std::string& v, std::string&) { o.host = v; return true; }},
        {"--port", "N", "listen on this port; 0 picks a free one (default 8443)",
         [](ServerOptions& o, const std::string& v, std::string& e) { return ToInt(v, 0, 65535, o.port, e); }},
        {"--cert", "FILE", "PEM certificate (with --key); default: a self-signed pair made at start",
         [](ServerOptions& o, const std::string& v, std::string&) { o.certFile = v; return true; }},
        {"--key", "FILE", "PEM private key of --cert",
         [](ServerOptions& o, const std::string& v, std::string&) { o.keyFile = v; return true; }},
        {"--save-cert", "FILE", "write the server certificate as PEM to FILE (to trust it elsewhere)",
         [](ServerOptions& o, const std::string& v, std::string&) { o.saveCertFile = v; return true; }},
        {"--content", "DIR", "serve DIR: config.json, packages/ and users.json",
         [](ServerOptions& o, const std::string& v, std::string&) { o.contentDir = v; return true; }},
        {"--users", "FILE", "users file (default DIR/users.json; none: nobody can log in)",
         [](ServerOptions& o, const std::string& v, std::string&) { o.usersFile = v; return true; }},
        {"--keytab", "FILE", "check Kerberos tickets with GSS-API against this keytab; "
                             "without it any well-formed ticket is accepted",
         [](ServerOptions& o, const std::string& v, std::string&) { o.keytab = v; return true; }},
        {"--no-auth", nullptr, "benchmarks only: GET PACKAGE works without authentication",
         [](ServerOptions& o, const std::string&, std::string&) { o.noAuth = true; return true; }},
        {"--digest", "md5|sha1", "package replies: +205 with the MD5 or +208 with the SHA1 (default sha1)",
         [](ServerOptions& o, const std::string& v, std::string& e) {
             // Anything but the exact lowercase words is refused, so "SHA1" is an error.
             if (v != "md5" && v != "sha1") {
                 e = "--digest takes md5 or sha1";
                 return false;
             }
             o.digest = v == "md5" ? DigestKind::Md5 : DigestKind::Sha1;
             return true;
         }},
        {"--compression", "zlib|gzip", "how the document is compressed under ZJSON (default zlib)",
         [](ServerOptions& o, const std::string& v, std::string& e) {
             if (v != "zlib" && v != "gzip") {
                 e = "--compression takes zlib or gzip";
                 return false;
             }
             // As with --digest, only the exact lowercase words are accepted.
             o.compression = v == "gzip" ? Compression::Gzip : Compression::Zlib;
             return true;
         }},
        {"--config-in-status", nullptr, "answer GET KW-CONFIG with +203 and the document on one line",
         [](ServerOptions& o, const std::string&, std::string&) { o.configInStatus = true; return true; }},
        {"--features", "LIST", "comma-separated FEAT reply (default TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,"
                               "TN-MULTIWORKER,TN-FILESUBSTITUTION)",
         [](ServerOptions& o, const std::string& v, std::string&) { o.features = SplitCommas(v); return true; }},
        {"--no-tn-config", nullptr, "leave TN-CONFIG out of the FEAT reply",
         [](ServerOptions& o, const std::string&, std::string&) { o.noTnConfig = true;
             return true; }},
        {"--feat-400", nullptr, "answer FEAT with -400",
         [](ServerOptions& o, const std::string&, std::string&) { o.feat400 = true; return true; }},
        {"--refuse-zjson", nullptr, "answer SET STRUCT-FORMAT ZJSON with -400",
         [](ServerOptions& o, const std::string&, std::string&) { o.refuseZjson = true; return true; }},
        {"--refuse-json", nullptr, "answer SET STRUCT-FORMAT JSON with -400",
         [](ServerOptions& o, const std::string&, std::string&) { o.refuseJson = true; return true; }},
        {"--fault", "PATTERN=KIND[:ARG]",
         "inject a fault into the reply to every command line matching the wildcard PATTERN; "
         "KIND: close-after:N (close cleanly after N reply bytes), cut-after:N (the same without "
         "TLS close_notify), stall:MS, trickle:MS (one byte per MS), raw:LINE (LINE in place of the "
         "status line), wrong-digest. Repeatable",
         [](ServerOptions& o, const std::string& v, std::string& e) { return o.faults.Add(v, e); }},
        {"--script", "FILE", "scripted mode: answer each command verbatim from FILE (see README)",
         [](ServerOptions& o, const std::string& v, std::string&) { o.scriptFile = v; return true; }},
        {"--idle-timeout", "SECONDS", "drop a client silent for this long (default 600)",
         [](ServerOptions& o, const std::string& v, std::string& e) {
             // Bounded to one day, so a zero or negative timeout cannot be set.
             return ToInt(v, 1, 86400, o.idleTimeoutSeconds, e);
         }},
        {"--write-timeout", "SECONDS", "drop a client that does not read its reply for this long (default 30)",
         [](ServerOptions& o, const std::string& v, std::string& e) {
             return ToInt(v, 1, 86400, o.writeTimeoutSeconds, e);
         }},
        {"--max-clients", "N", "clients served at once (default 64)",
         [](ServerOptions& o, const std::string& v, std::string& e) { return ToInt(v, 1, 4096, o.maxClients, e); }},
    };
    return flags;
}

}  // namespace

// The defaults live here and not in the struct initializers (port is 0 and the limits are 0
// there). ParseServerOptions changes only what a flag names, so callers should start from this
// value.
ServerOptions DefaultServerOptions()
{
    ServerOptions options;
    options.port = kDefaultPort;
    options.features.assign(std::begin(kDefaultFeatures), std::end(kDefaultFeatures));
    options.idleTimeoutSeconds = kDefaultIdleTimeoutSeconds;
    options.writeTimeoutSeconds = kDefaultWriteTimeoutSeconds;
    options.maxClients = kDefaultMaxClients;
    return options;
}

// Arguments are handled left to right from argv[1]. A later flag overrides an earlier one, except
// --fault, which adds to the plan. --help returns at once, but only if no earlier argument has
// already failed. The checks across flags run only after every argument has been set.
ParseOutcome ParseServerOptions(int argc, const char* const* argv, ServerOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return ParseOutcome::Help;
        // Flag names must match exactly; there is no prefix matching and no "--flag=value" form.
        const Flag* flag = nullptr;
        for (const Flag& candidate : Flags())
            if (arg == candidate.name)
                flag = &candidate;
        if (!flag) {
            error = "unknown option '" + arg + "' (see --help)";
            return ParseOutcome::Error;
        }
        std::string value;
        // The next argument is taken as the value whatever it looks like, so "--host --port" sets
        // host to the text "--port".
        if (flag->argument) {
            if (i + 1 >= argc) {
                error = arg + " needs " + flag->argument;
                return ParseOutcome::Error;
            }
            value = argv[++i];
        }
        // The setter's message gets the flag as a prefix, for example "--port: 'x' is not a number
        // from 0 to 65535".
        if (!flag->set(options, value, error)) {
            error = arg + ": " + error;
            return ParseOutcome::Error;
        }
    }
    // A certificate needs its key: giving exactly one of the two is an error, while giving neither
    // selects the self-signed pair.
    if (options.certFile.empty() != options.keyFile.empty()) {
        error = "--cert and --key go together";
        return ParseOutcome::Error;
    }
    // At least one source of replies is required. Both may be given, and then the script answers
    // commands because Exchange checks for it first.
    if (options.contentDir.empty() && options.scriptFile.empty()) {
        error = "either --content DIR or --script FILE is needed";
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

// Each flag takes two lines: its name with its argument, then the indented help. --help is
// appended by hand because it is not a table row.
std::string ServerHelpText(const char* program)
{
    std::string text = std::string("Usage: ") + program + " --content DIR [options]\n"
                       "Development configuration server: the server side of the agent's protocol over TLS.\n"
                       "When ready it prints 'fingerprint <sha1>' and 'port <n>' on standard output; the log "
                       "goes to standard error. SIGTERM or SIGINT stops it.\n\n";
    for (const Flag& flag : Flags()) {
        std::string left = std::string("  ") + flag.name + (flag.argument ? std::string(" ") + flag.argument : "");
        text += left + "\n      " + flag.help + "\n";
    }
    text += "  --help\n      show this text\n";
    return text;
}

}  // namespace devserver
