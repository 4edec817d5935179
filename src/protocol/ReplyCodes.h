// SPDX-License-Identifier: MIT
// The reply codes of the configuration server that the agent tells apart. A '+' status carries
// 200 to 299, a '-' status 400 to 499; every other code of those ranges is unexpected where it
// comes.
#pragma once

#include <cstdint>

struct ReplyCode {
    enum : uint32_t {
        kOk = 200,             // SET, GET KW-CONFIG (data, if any, in the input block)
        kHello = 201,          // HELLO
        kAuthenticated = 202,  // AUTH
        kValueInText = 203,    // GET: the value is the status text
        kDataWithMd5 = 205,    // GET: input block; the status text is its MD5 digest
        kFeatures = 207,       // FEAT: the status text lists the server's features
        kDataWithSha1 = 208,   // GET PACKAGE: input block; the status text is its SHA1 digest
        kAuthFailed = 401,
        kChallenge = 404,      // authentication: the status text is a challenge to answer
    };
    // The ranges of the two status characters.
    static constexpr uint32_t kFirstSuccess = 200;
    static constexpr uint32_t kLastSuccess = 299;
    static constexpr uint32_t kFirstFailure = 400;
    static constexpr uint32_t kLastFailure = 499;
};
