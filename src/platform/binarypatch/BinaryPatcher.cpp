// SPDX-License-Identifier: MIT
#include "platform/binarypatch/binarypatch.h"

#include "platform/binarypatch/TreePatcher.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

// On allocation failure this returns null, so the caller may get no message.
char* CopyText(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

// Returns 0 on success, leaving `errorOut` untouched; otherwise 1, with a malloc'd copy of the
// message that the caller releases with BinaryPatcher_free.
extern "C" int BinaryPatcher_apply(const char* treeDir, const char* patchPath, char** errorOut, FILE* log)
{
    std::string error;
    bool applied = false;
    if (!treeDir || !patchPath) {
        error = "no tree directory or patch file given";
    } else {
        try {
            TreePatcher patcher(log);
            applied = patcher.Apply(treeDir, patchPath, error);
        } catch (const std::exception& e) {
            // Nothing may escape a C interface; out of memory is the one expected case.
            error = std::string("patch failed: ") + e.what();
        }
    }
    if (applied)
        return 0;
    // The message is handed over only when the caller asked for it.
    if (errorOut)
        *errorOut = CopyText(error);
    return 1;
}

extern "C" void BinaryPatcher_free(char* text)
{
    std::free(text);
}
