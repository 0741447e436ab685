#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// Debian ships no complete European Portuguese catalogue of Qt's base texts: the Brazilian one
// is complete, the European one ("Ficheiro", not "Arquivo") covers part of them.
constexpr const char* Catalogues[] = {"qtbase_pt_BR", "qt_pt_PT"};

}  // namespace

TQtTranslations::TQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : Catalogues) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLatin1String(name), folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            translators_.push_back(std::move(translator));
        }
    }
}

TQtTranslations::~TQtTranslations() {
    // Last installed first, so the application never asks a half-removed stack.
    while (!translators_.empty()) {
        QCoreApplication::removeTranslator(translators_.back().get());
        translators_.pop_back();
    }
}
