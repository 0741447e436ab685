// The strange-file window tests run inside the program's application object, so a failure
// reaches the error box exactly as in the program.

#include <gtest/gtest.h>

#include "Shell.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
