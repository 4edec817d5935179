// SPDX-License-Identifier: MIT
// A real HTTP proxy for tests: tinyproxy listening on a loopback port, with Basic credentials
// when given, stopped with the object.
#pragma once

#include "support/Process.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

class Tinyproxy {
public:
    // Empty user: no authentication.
    explicit Tinyproxy(const std::string& user = "", const std::string& password = "");
    ~Tinyproxy();

    unsigned Port() const { return port_; }
    std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Log() const;

private:
    bool Start(unsigned port, const std::string& user, const std::string& password);

    TempDir dir_;
    unsigned port_ = 0;
    std::unique_ptr<BackgroundProcess> process_;
};
