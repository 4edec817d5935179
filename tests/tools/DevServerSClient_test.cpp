// SPDX-License-Identifier: MIT
// One session through the real openssl s_client, as a benchmark fetches a package.
#include "support/DevServerHarness.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

TEST(DevServerSClient, FetchesAPackageWithoutAuthentication)
{
    TempDir dir;
    DemoContent content(dir);
    DevServer server(dir, {"--content", content.directory, "--no-auth"});
    ASSERT_TRUE(server.Started()) << server.Output();
    // One command per line, fed through standard input; the package name holds a space and so is
    // quoted.
    WriteFile(dir / "commands",
              "HELLO KW/1.0 s_client\nSET SERVER localhost\nSET STRUCT-FORMAT JSON\nFEAT PLATFORM-TEST\n"
              "GET PACKAGE 'tools kit.zip'\nQUIT\n");
    // The shell redirects the file into s_client and drops its stderr, so only the server's
    // replies are compared.
    const ProcessResult run = RunProgram({"sh", "-c",
                                          "openssl s_client -quiet -connect 127.0.0.1:" +
                                              std::to_string(server.Port()) + " < '" + dir / "commands" + "' 2>/dev/null"});

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 of the package, turned below into two lowercase hex digits per byte for the +208 line.
    EVP_Digest(content.package.data(), content.package.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    // The whole transcript: each command's reply in turn, the package bytes after the ">5000"
    // line, then +208 with the digest.
    const std::string expected = "+201 Corvane development server ready\n+200\n+200\n"
                                 "+207 TN-CONFIG,TN-SCHEME,TN-BINARYPATCH,TN-MULTIWORKER,TN-FILESUBSTITUTION\n"
                                 ">5000\n" + content.package + "\n+208 " + hex + "\n+200 Bye\n";
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
