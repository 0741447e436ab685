#include "UserLanguage.h"

#include <QLocale>

bool TUserLanguageCatalogue::Load() {
    // QLocale::system() reads the environment's language the way the C library does, and its
    // ui languages put LANGUAGE's list first.
    return translator_.load(QLocale::system(), QLatin1String(name_), QStringLiteral("_"),
                            QStringLiteral(":/i18n"));
}

QString TUserLanguageCatalogue::Translate(const char* source) const {
    const QString translated = translator_.translate(context_, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}
