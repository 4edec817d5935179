// SPDX-License-Identifier: MIT
#include "support/KerberosRealm.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

constexpr double kKdcStartSeconds = 60;

// The inodes of the sockets process `pid` holds.
std::set<std::string> SocketInodes(pid_t pid)
{
    std::set<std::string> inodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    return inodes;
}

// The port of a TCP socket of `pid` listening on 127.0.0.1, 0 while there is none. The KDC
// binds port 0 and this reads back what the kernel gave it: no port is guessed or probed.
unsigned ListeningLoopbackPort(pid_t pid)
{
    const std::set<std::string> inodes = SocketInodes(pid);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state == "0A" && local.rfind("0100007F:", 0) == 0 && inodes.count(inode) != 0)
            return static_cast<unsigned>(std::stoul(local.substr(9), nullptr, 16));
    }
    return 0;
}

}  // namespace

KerberosRealm::KerberosRealm()
{
    try {
        Create();
    } catch (...) {
        RestoreVariables();
        throw;
    }
}

void KerberosRealm::Create()
{
    WriteFile(dir_ / "kdc.conf", "[kdcdefaults]\n kdc_listen = \"\"\n kdc_tcp_listen = 127.0.0.1:0\n"
                                 "[realms]\n " + std::string(kRealm) + " = {\n  database_name = " + dir_ / "principal" +
                                     "\n  key_stash_file = " + dir_ / "stash" + "\n }\n"
                                 "[logging]\n kdc = FILE:" + dir_ / "kdc.log" + "\n");
    SetVariable("KRB5_KDC_PROFILE", dir_ / "kdc.conf");
    SetVariable("KRB5_CONFIG", dir_ / "krb5.conf");
    SetVariable("KRB5CCNAME", "FILE:" + CredentialCache());
    // The development server's replay cache stays in the realm's directory.
    SetVariable("KRB5RCACHEDIR", dir_.Path());
    WriteFile(dir_ / "krb5.conf", "[libdefaults]\n default_realm = " + std::string(kRealm) + "\n");
    Run({"kdb5_util", "create", "-s", "-r", kRealm, "-P", "master-7c1d"});
    const std::string service = std::string(kService) + "/" + kHost;
    Run({"kadmin.local", "-r", kRealm, "-q", std::string("addprinc -randkey ") + kUser});
    Run({"kadmin.local", "-r", kRealm, "-q", "addprinc -randkey " + service});
    Run({"kadmin.local", "-r", kRealm, "-q", "ktadd -k " + dir_ / "user.keytab" + " " + kUser});
    Run({"kadmin.local", "-r", kRealm, "-q", "ktadd -k " + ServiceKeytab() + " " + service});
    StartKdc();
    // The KDC speaks TCP only; clients try TCP first and find it at the port read back.
    WriteFile(dir_ / "krb5.conf", "[libdefaults]\n default_realm = " + std::string(kRealm) +
                                      "\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
                                      " udp_preference_limit = 1\n"
                                      "[realms]\n " + kRealm + " = {\n  kdc = 127.0.0.1:" + std::to_string(port_) +
                                      "\n }\n");
}

KerberosRealm::~KerberosRealm()
{
    if (kdc_)
        kdc_->Stop(SIGTERM);
    RestoreVariables();
}

void KerberosRealm::RestoreVariables()
{
    for (const auto& [name, value] : savedVariables_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void KerberosRealm::Kinit()
{
    Run({"kinit", "-k", "-t", dir_ / "user.keytab", UserPrincipal()});
}

void KerberosRealm::Kdestroy()
{
    // kdestroy fails when there is no cache, which is what the caller wants anyway.
    const ProcessResult result = RunProgram({"kdestroy"});
    if (Exists(CredentialCache()))
        throw std::runtime_error("kdestroy left the cache: " + result.output);
}

void KerberosRealm::Run(const std::vector<std::string>& argv) const
{
    const ProcessResult result = RunProgram(argv);
    if (result.exitCode != 0)
        throw std::runtime_error(argv[0] + " failed: " + result.output);
}

void KerberosRealm::StartKdc()
{
    kdc_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"krb5kdc", "-n", "-r", kRealm},
                                               std::map<std::string, std::string>{}, dir_ / "kdc.out");
    const pid_t pid = kdc_->Pid();
    const bool listening = WaitFor("KDC", kKdcStartSeconds, [&] {
        if (!kdc_->Running())
            return true;
        port_ = ListeningLoopbackPort(pid);
        return port_ != 0;
    });
    if (!listening || port_ == 0)
        throw std::runtime_error("krb5kdc did not start: " + ReadFile(dir_ / "kdc.out") +
                                 (Exists(dir_ / "kdc.log") ? ReadFile(dir_ / "kdc.log") : std::string()));
}

void KerberosRealm::SetVariable(const std::string& name, const std::string& value)
{
    if (savedVariables_.count(name) == 0) {
        const char* previous = std::getenv(name.c_str());
        savedVariables_[name] = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    }
    setenv(name.c_str(), value.c_str(), 1);
}
