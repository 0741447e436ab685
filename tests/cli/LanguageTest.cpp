// The companion speaks the system's language: Portuguese when LANGUAGE, LC_ALL, LC_MESSAGES or
// LANG say so (in that order), English otherwise; the data file's own messages stay as they
// are. --version says the program's version.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliFixture.h"

namespace {

TEST_F(CliTest, VersionIsTheProgramsVersion) {
    const CliRun run = cli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("malvorin-cli ") + MALVORIN_VERSION + "\n");
    // The line above compares with the macro the test was built with; this literal fixes the
    // number itself, so a change of version needs a change here too.
    EXPECT_EQ(run.out, "malvorin-cli 1.25\n");
}

TEST_F(CliTest, MessagesFollowTheSystemLanguage) {
    // The last text is the e-mail, "ana" without an @, which gives check one problem to report in
    // either language.
    makeDataFile(data(), {{"1", "Ana", "", "", "", "", "", "ana"}});
    struct Case {
        std::vector<std::string> environment;
        bool portuguese;
    };
    // Where two variables disagree the first in the order wins: LANGUAGE=en keeps LANG=pt_PT from
    // giving Portuguese, and LC_ALL=pt_PT overrides LANG=en_GB. A language that is neither, such
    // as de_DE, gives English, as does an environment that names none.
    const Case cases[] = {
        {{"LANG=pt_PT.UTF-8"}, true},
        {{"LANG=pt_BR.UTF-8"}, true},
        {{"LC_ALL=pt_PT.UTF-8", "LANG=en_GB.UTF-8"}, true},
        {{"LC_MESSAGES=pt_PT.UTF-8", "LANG=en_GB.UTF-8"}, true},
        {{"LANGUAGE=pt:en", "LANG=en_US.UTF-8"}, true},
        {{"LANGUAGE=en", "LANG=pt_PT.UTF-8"}, false},
        {{"LC_ALL=en_US.UTF-8", "LANG=pt_PT.UTF-8"}, false},
        {{"LANG=de_DE.UTF-8"}, false},
        {{"LC_ALL=C"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& variable : c.environment) {
            shown += variable + " ";
        }
        // Names the failing case by its variables; the trace is blank for the case that sets none.
        SCOPED_TRACE(shown);
        const CliRun check = cli({"check", data()}, "", c.environment);
        // The finding makes the status 1 whatever the language: only the texts may differ, so
        // scripts can rely on the status.
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, c.portuguese ? "registo 1: e-mail ana: não tem @\n"
                                            "1 registo verificado, 1 problema\n"
                                          : "record 1: e-mail ana: no @\n"
                                            "1 record checked, 1 finding\n");
        const CliRun help = cli({"--help"}, "", c.environment);
        // rfind from position 0 can only match at the start, so the result is 0 when the help
        // begins with this text and npos otherwise.
        EXPECT_EQ(help.out.rfind(c.portuguese ? "uso: malvorin-cli" : "usage: malvorin-cli", 0),
                  0u);
        // The store's message is the same in every language.
        const CliRun missing = cli({"info", inDir("nowhere.dat")}, "", c.environment);
        EXPECT_EQ(missing.err, "malvorin-cli: " + inDir("nowhere.dat") + ": File not found.\n");
    }
}

TEST_F(CliTest, PortugueseImportSaysWhatItDid) {
    // Starts with no records, so the one row below is the whole of what is added.
    makeDataFile(data(), {});
    const std::vector<std::string> portuguese = {"LANG=pt_PT.UTF-8"};
    const CliRun added = cli({"import", data()}, Header + "\n1,Ana,,,,,,\n", portuguese);
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "registos adicionados: 1\n");
    const CliRun refused =
        cli({"import", data()}, Header + "\n1,Ana,,,\"7,00000123456789E+017\",,,\n", portuguese);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "linha 2: NIB contém 7,00000123456789E+017: a folha de cálculo transformou o texto "
              "num número, o que perde algarismos; formate a coluna como texto e escreva os "
              "valores de novo; nada foi adicionado\n");
    // No file is named, which is wrong usage: status 2, and the usage text follows the message.
    const CliRun usage = cli({"import"}, "", portuguese);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.rfind("malvorin-cli: import aceita um FICHEIRO\nuso: malvorin-cli", 0), 0u)
        << usage.err;
    const CliRun help = cli({"--help"}, "", portuguese);
    EXPECT_NE(help.out.find("Danos da folha de cálculo"), std::string::npos);

    const std::string cards = inDir("c.vcf");
    // BDAY matches none of the eight fields, so the card is imported without it: the note goes to
    // standard error and the status stays 0.
    writeFile(cards, "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nBDAY:1980-01-02\r\nEND:VCARD\r\n");
    const CliRun noted = cli({"import", data(), "--input", cards}, "", portuguese);
    EXPECT_EQ(noted.status, 0) << noted.err;
    EXPECT_EQ(noted.err, "vCard 3 (linha 1): BDAY deixado de fora\n");
    // The same file again, now with a card that never ends; the refusal names the line of its
    // BEGIN, not the line where the file stops.
    writeFile(cards, "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\r\n");
    const CliRun open = cli({"import", data(), "--input", cards}, "", portuguese);
    EXPECT_EQ(open.err,
              "linha 1: o cartão que começa aqui não tem END:VCARD; nada foi adicionado\n");
}

}  // namespace
