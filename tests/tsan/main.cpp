// SPDX-License-Identifier: MIT
// A console application: the tests handle its pending events themselves, as an event loop
// without windows would.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        fprintf(stderr, "cannot start the toolkit\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
