#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {

// Debian ships no complete European Portuguese catalogue of Qt's base texts: the Brazilian one
// is complete, the European one ("Ficheiro", not "Arquivo") covers part of them.
constexpr const char* Catalogues[] = {"qtbase_pt_BR", "qt_pt_PT"};

// The program's own corrections of those texts ("FIcheiros do tipo:"), built into it and
// installed last, so that they are asked first.
constexpr const char* Corrections = ":/i18n/malvorin-qt_pt.qm";

}  // namespace

TQtTranslations::TQtTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : Catalogues) {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(QLatin1String(name), folder)) {
            Install(std::move(translator));
        }
    }
    auto corrections = std::make_unique<QTranslator>();
    if (!translators_.empty() && corrections->load(QLatin1String(Corrections))) {
        Install(std::move(corrections));
    }
}

void TQtTranslations::Install(std::unique_ptr<QTranslator> translator) {
    if (QCoreApplication::installTranslator(translator.get())) {
        translators_.push_back(std::move(translator));
    }
}

TQtTranslations::~TQtTranslations() {
    // Last installed first, so the application never asks a half-removed stack.
    while (!translators_.empty()) {
        QCoreApplication::removeTranslator(translators_.back().get());
        translators_.pop_back();
    }
}
