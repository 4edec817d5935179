// SPDX-License-Identifier: MIT
// The users who may log in with a password, each with an optional list of challenges that
// must be answered in turn after the password. File form (JSON):
//   {"demo": {"password": "demo"},
//    "otp": {"password": "pw", "challenges": [{"prompt": "Code?", "answer": "123456"}]}}
#pragma once

#include <map>
#include <string>
#include <vector>

namespace devserver {

struct Challenge {
    std::string prompt;
    std::string answer;
};

struct UserEntry {
    std::string password;
    std::vector<Challenge> challenges;
};

class UserTable {
public:
    [[nodiscard]] bool Load(const std::string& path, std::string& error);
    // The user when login and password match (compared in constant time), else nullptr.
    const UserEntry* Check(const std::string& login, const std::string& password) const;
    const UserEntry* Find(const std::string& login) const;
    size_t Size() const { return users_.size(); }

private:
    std::map<std::string, UserEntry> users_;
};

// Constant-time comparison of two secrets.
bool SecretsEqual(const std::string& a, const std::string& b);

}  // namespace devserver
