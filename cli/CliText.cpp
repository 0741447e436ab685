#include "CliText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

// The catalogues are built into the program (":/i18n/malvorin-cli_pt.qm" ...), so it finds
// them wherever it is installed or run from.
QTranslator& Catalogue() {
    static QTranslator translator;
    return translator;
}

constexpr char Context[] = "malvorin-cli";

}  // namespace

QString cli_text_detail::Translate(const char* source) {
    const QString translated = Catalogue().translate(Context, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

void LoadCliCatalogue() {
    // QLocale::system() reads the environment's language the way the C library does, and its
    // ui languages put LANGUAGE's list first, so no locale needs to be installed for it.
    if (Catalogue().load(QLocale::system(), "malvorin-cli", "_", ":/i18n") &&
        QCoreApplication::instance() != nullptr) {
        // Qt's own texts the companion shows (QCommandLineParser's) are in the catalogue too.
        QCoreApplication::installTranslator(&Catalogue());
    }
}
