#include "Messages.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ErrorBoxTextTest, AddsAStopOnlyAfterABytePastTheFullStop) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"File not found", "File not found."},
        {"I/O error 131", "I/O error 131."},
        {"", ""},
        {"Ends.", "Ends."},
        {"Wow!", "Wow!"},
        {"x)", "x)"},
        {"a,", "a,"},
        {"a ", "a "},
        {"-", "-"},
        {"N\xBA", "N\xBA."},  // a byte above 0x7F sorts after "."
        {"0", "0."},
        {"/", "/."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ErrorBoxText(c.message), c.shown);
    }
}

}  // namespace
