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

TEST(BackupFailedMessageTest, NamesTheFileTheFolderAndTheReasonInPortuguese) {
    EXPECT_EQ(BackupFailedMessage("/home/ana/clientes.txt",
                                  "/home/ana/.local/share/malvorin/copias", "Disk full"),
              "A c\xF3pia de seguran\xE7\x61 di\xE1ria de clientes.txt n\xE3o foi feita em "
              "/home/ana/.local/share/malvorin/copias: Disk full");
    // A path in UTF-8, as the file system names it: its accents in the code page, and a
    // character the code page lacks left out rather than shown as another.
    EXPECT_EQ(
        BackupFailedMessage("/home/jo\xC3\xA3o/\xCE\xB1.dat", "/home/jo\xC3\xA3o/c", "x"),
        "A c\xF3pia de seguran\xE7\x61 di\xE1ria de .dat n\xE3o foi feita em /home/jo\xE3o/c: x");
}

}  // namespace
