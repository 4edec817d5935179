// SPDX-License-Identifier: MIT
#include "support/KerberosRealm.h"

#include "support/TcpTable.h"

#include <csignal>
#include <stdexcept>

namespace {

// How long StartKdc waits for the KDC to listen.
constexpr double kKdcStartSeconds = 60;

}  // namespace

// The steps run in this order: kdc.conf and the environment come first so the admin tools find the
// realm. Then the database is created, both principals get random keys, and their keytabs are
// exported. krb5.conf is rewritten with the KDC's address only after the KDC has started and its
// port is known. Each Run throws, so setup stops at the first failing step.
KerberosRealm::KerberosRealm()
{
    // An empty kdc_listen turns off UDP, and port 0 on loopback lets the kernel pick the TCP port.
    WriteFile(dir_ / "kdc.conf", "[kdcdefaults]\n kdc_listen = \"\"\n kdc_tcp_listen = 127.0.0.1:0\n"
                                 "[realms]\n " + std::string(kRealm) + " = {\n  database_name = " + dir_ / "principal" +
                                     "\n  key_stash_file = " + dir_ / "stash" + "\n }\n"
                                 "[logging]\n kdc = FILE:" + dir_ / "kdc.log" + "\n");
    variables_.Set("KRB5_KDC_PROFILE", dir_ / "kdc.conf");
    variables_.Set("KRB5_CONFIG", dir_ / "krb5.conf");
    // The credential cache is a file in the realm's own directory.
    variables_.Set("KRB5CCNAME", "FILE:" + CredentialCache());
    // The development server's replay cache stays in the realm's directory.
    variables_.Set("KRB5RCACHEDIR", dir_.Path());
    WriteFile(dir_ / "krb5.conf", "[libdefaults]\n default_realm = " + std::string(kRealm) + "\n");
    // "-s" writes the stash file named in kdc.conf; the master password is given with -P.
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

// kdc_ is null when StartKdc never ran.
KerberosRealm::~KerberosRealm()
{
    if (kdc_)
        kdc_->Stop(SIGTERM);
}

// The ticket goes to the cache that KRB5CCNAME points to.
void KerberosRealm::Kinit()
{
    Run({"kinit", "-k", "-t", dir_ / "user.keytab", UserPrincipal()});
}

// The exit code of kdestroy is ignored; success means the cache file is gone, otherwise this
// throws with kdestroy's output.
void KerberosRealm::Kdestroy()
{
    // kdestroy fails when there is no cache, which is what the caller wants anyway.
    const ProcessResult result = RunProgram({"kdestroy"});
    if (Exists(CredentialCache()))
        throw std::runtime_error("kdestroy left the cache: " + result.output);
}

// The program runs with the realm's environment; a non-zero exit throws with its output.
void KerberosRealm::Run(const std::vector<std::string>& argv) const
{
    const ProcessResult result = RunProgram(argv);
    if (result.exitCode != 0)
        throw std::runtime_error(argv[0] + " failed: " + result.output);
}

// "-n" keeps krb5kdc in the foreground, so BackgroundProcess owns it and can stop it.
void KerberosRealm::StartKdc()
{
    kdc_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{"krb5kdc", "-n", "-r", kRealm},
                                               std::map<std::string, std::string>{}, dir_ / "kdc.out");
    const pid_t pid = kdc_->Pid();
    // The KDC binds port 0 (kdc_tcp_listen) and the port is read back from the kernel.
    const bool listening = WaitFor("KDC", kKdcStartSeconds, [&] {
        if (!kdc_->Running())
            return true;
        port_ = ListeningLoopbackPort(pid);
        return port_ != 0;
    });
    // The wait also ends when the KDC exits, so a port of 0 separates that case from a real start;
    // the error carries kdc.out and kdc.log.
    if (!listening || port_ == 0)
        throw std::runtime_error("krb5kdc did not start: " + ReadFile(dir_ / "kdc.out") +
                                 (Exists(dir_ / "kdc.log") ? ReadFile(dir_ / "kdc.log") : std::string()));
}
