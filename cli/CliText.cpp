#include "CliText.h"

#include <QCoreApplication>

#include "UserLanguage.h"

namespace {

TUserLanguageCatalogue& Catalogue() {
    static TUserLanguageCatalogue catalogue("malvorin-cli", "malvorin-cli");
    return catalogue;
}

}  // namespace

QString cli_text_detail::Translate(const char* source) {
    return Catalogue().Translate(source);
}

void LoadCliCatalogue() {
    if (Catalogue().Load() && QCoreApplication::instance() != nullptr) {
        // Qt's own texts the companion shows (QCommandLineParser's) are in the catalogue too.
        QCoreApplication::installTranslator(&Catalogue().Translator());
    }
}
