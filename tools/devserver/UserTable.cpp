// SPDX-License-Identifier: MIT
#include "UserTable.h"

#include "ServerLimits.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <fstream>
#include <sstream>

namespace devserver {

namespace {

// Appends challenges in file order and stops at the first bad item, keeping the ones already
// appended. Each item needs a text prompt on one line and a text answer.
bool ReadChallenges(const nlohmann::json& list, std::vector<Challenge>& challenges, std::string& error)
{
    if (!list.is_array()) {
        error = "\"challenges\" must be an array";
        return false;
    }
    for (const auto& item : list) {
        if (!item.is_object() || !item.value("prompt", nlohmann::json()).is_string() ||
            !item.value("answer", nlohmann::json()).is_string()) {
            error = "each challenge needs a \"prompt\" and an \"answer\" text";
            return false;
        }
        challenges.push_back({item["prompt"].get<std::string>(), item["answer"].get<std::string>()});
        if (challenges.back().prompt.find('\n') != std::string::npos) {
            error = "a challenge prompt must fit on one line";
            return false;
        }
    }
    return true;
}

}  // namespace

// Parsing with exceptions off turns malformed JSON into a discarded value, which then fails the
// object check. Users are stored as they are read, so a failure part-way leaves the earlier users
// loaded. Loading again overwrites entries with the same login.
bool UserTable::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open users file " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, false);
    if (!root.is_object()) {
        error = "users file " + path + " is not a JSON object";
        return false;
    }
    for (const auto& [login, entry] : root.items()) {
        UserEntry user;
        if (login.empty() || !entry.is_object() || !entry.value("password", nlohmann::json()).is_string()) {
            error = "user '" + login + "' in " + path + " needs a \"password\" text";
            return false;
        }
        user.password = entry["password"].get<std::string>();
        // Prefixes the challenge error with the user, e.g. "user 'otp' in users.json:
        // \"challenges\" must be an array".
        if (entry.contains("challenges") && !ReadChallenges(entry["challenges"], user.challenges, error)) {
            error = "user '" + login + "' in " + path + ": " + error;
            return false;
        }
        users_[login] = std::move(user);
    }
    return true;
}

const UserEntry* UserTable::Find(const std::string& login) const
{
    const auto it = users_.find(login);
    return it == users_.end() ? nullptr : &it->second;
}

// An unknown login and a wrong password both give nullptr, so callers cannot tell them apart.
const UserEntry* UserTable::Check(const std::string& login, const std::string& password) const
{
    const UserEntry* user = Find(login);
    return user && SecretsEqual(user->password, password) ? user : nullptr;
}

// Sizes are compared first, so only the content comparison runs in constant time. Two empty
// strings compare equal.
bool SecretsEqual(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace devserver
