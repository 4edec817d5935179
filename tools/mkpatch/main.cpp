// SPDX-License-Identifier: MIT
// corvane-mkpatch OLD_DIR NEW_DIR OUT: writes the tree patch that turns OLD_DIR into NEW_DIR,
// with a bsdiff delta for every file that changed.
#include "PatchWriter.h"
#include "TreeListing.h"

#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int Fail(const std::string& text)
{
    std::fprintf(stderr, "corvane-mkpatch: %s\n", text.c_str());
    return 1;
}

// A private directory for the deltas, removed on every way out.
class WorkDir {
public:
    WorkDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-mkpatch-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~WorkDir()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return Fail("usage: corvane-mkpatch OLD_DIR NEW_DIR OUT");
    wxInitializer framework;
    if (!framework.IsOk())
        return Fail("cannot initialise the framework");
    TreeListing oldTree;
    TreeListing newTree;
    std::string error;
    if (!ListTree(argv[1], oldTree, error) || !ListTree(argv[2], newTree, error))
        return Fail(error);
    const WorkDir work;
    if (work.Path().empty())
        return Fail("cannot create a temporary directory");
    PatchWriter writer(argv[1], argv[2], work.Path());
    if (!writer.Plan(oldTree, newTree, error) || !writer.Write(argv[3], error))
        return Fail(error);
    std::printf("%zu operations written to %s\n", writer.OperationCount(), argv[3]);
    return 0;
}
