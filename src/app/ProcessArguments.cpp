// SPDX-License-Identifier: MIT
#include "app/ProcessArguments.h"

#include "base/SecureBuffer.h"

#include <cstring>

namespace {

constexpr char kShortOption[] = "-w";
constexpr char kLongOption[] = "--password";
constexpr char kEndOfOptions[] = "--";
constexpr char kMask = '*';

// Overwrites up to the terminating NUL and never moves it, so the argument keeps its length.
void Mask(char* from)
{
    for (char* byte = from; *byte != '\0'; ++byte)
        *byte = kMask;
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The value joined to the option in `argument`, or null when the value is the next argument.
char* JoinedValue(char* argument)
{
    // Called only for an argument NamesPasswordOption accepted. "--password=x" and "--password:x"
    // answer "x", while "--password" answers null. "-wSECRET" answers "SECRET", and "-w=SECRET"
    // answers "=SECRET", so the '=' is masked too; "-w" alone answers null.
    if (StartsWith(argument, kLongOption)) {
        char* rest = argument + strlen(kLongOption);
        return *rest == '=' || *rest == ':' ? rest + 1 : nullptr;
    }
    char* rest = argument + strlen(kShortOption);
    return *rest == '\0' ? nullptr : rest;
}

// The long form must end, or continue with '=' or ':', so "--passwords" is not taken for it. The
// short form accepts any argument beginning with "-w".
bool NamesPasswordOption(const char* argument)
{
    if (StartsWith(argument, kLongOption)) {
        const char next = argument[strlen(kLongOption)];
        return next == '\0' || next == '=' || next == ':';
    }
    return StartsWith(argument, kShortOption);
}

}  // namespace

void MaskPasswordArguments(int argc, char** argv)
{
    // Stops at argc or at the first null entry, whichever comes first. Arguments after "--" are
    // never examined.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        if (strcmp(argv[i], kEndOfOptions) == 0)
            return;
        if (!NamesPasswordOption(argv[i]))
            continue;
        if (char* joined = JoinedValue(argv[i])) {
            Mask(joined);
        } else if (i + 1 < argc && argv[i + 1] != nullptr) {
            ++i;
            Mask(argv[i]);
        }
    }
}

// Each copy includes the terminating NUL (length + 1). The pointers are taken only once every copy
// exists, and the list ends with a null entry, as argv does.
ProcessArguments::ProcessArguments(int argc, char** argv) : count(argc)
{
    copies.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        const size_t length = strlen(argv[i]);
        copies.emplace_back(argv[i], argv[i] + length + 1);
    }
    for (std::vector<char>& copy : copies)
        pointers.push_back(copy.data());
    pointers.push_back(nullptr);
    // Masking comes after copying, so the copies keep the password in clear for the parser while
    // the process's own area shows only '*'.
    MaskPasswordArguments(argc, argv);
}

ProcessArguments::~ProcessArguments()
{
    // Every byte of each copy, NUL included, is wiped before the vectors free their memory.
    for (std::vector<char>& copy : copies)
        SecureWipe(copy.data(), copy.size());
}
