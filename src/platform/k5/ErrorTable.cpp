// SPDX-License-Identifier: MIT
#include "platform/k5/ErrorTable.h"

#include "platform/k5/ComErr.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace k5 {
namespace {

// com_err finds a table by its base, which encodes a name of up to four characters.
constexpr long TableBase(const char* name)
{
    constexpr const char* kNameChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
    long base = 0;
    for (int i = 0; i < 4 && name[i] != '\0'; ++i) {
        long index = 0;
        while (kNameChars[index] != name[i])
            ++index;
        base = (base << 6) + index + 1;
    }
    return base << 8;
}

constexpr long kBase = TableBase("cvk5");
constexpr int kFixed = static_cast<int>(FixedError::kCount);
// GSS-API texts are one line; longer ones are cut.
constexpr size_t kTextBytes = 512;

// Fixed texts first, then the recent GSS-API failures; a code is kBase + index.
std::array<char[kTextBytes], kRecentTexts> recentTexts{};
std::array<const char*, kFixed + kRecentTexts> messages = [] {
    std::array<const char*, kFixed + kRecentTexts> table{};
    table[static_cast<int>(FixedError::kEmptyServiceOrHost)] = "The service principal has no service name or no host";
    table[static_cast<int>(FixedError::kBadArgument)] = "Invalid argument to the Kerberos library";
    for (int i = 0; i < kRecentTexts; ++i)
        table[kFixed + i] = recentTexts[i];
    return table;
}();
const error_table table{messages.data(), kBase, static_cast<int>(messages.size())};

std::once_flag registered;
std::mutex recentMutex;
int nextRecent = 0;

void Register()
{
    std::call_once(registered, [] { add_error_table(&table); });
}

}  // namespace

long ErrorCode(FixedError error)
{
    Register();
    return kBase + static_cast<int>(error);
}

long RecordError(const std::string& text)
{
    Register();
    const std::lock_guard lock(recentMutex);
    const int slot = nextRecent;
    nextRecent = (nextRecent + 1) % kRecentTexts;
    const size_t length = std::min(text.size(), kTextBytes - 1);
    std::memcpy(recentTexts[slot], text.data(), length);
    recentTexts[slot][length] = '\0';
    return kBase + kFixed + slot;
}

}  // namespace k5
