#pragma once
// A catalogue of texts in the user's language, for what a program prints on the command line
// (the windows' own texts are Portuguese always). The catalogues are built into the program
// (":/i18n/NAME_pt.qm" ...), so they are found wherever it is installed or run from; the
// environment's language list decides which (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), and no
// locale needs to be installed for it.

#include <QString>
#include <QTranslator>

class TUserLanguageCatalogue {
  public:
    // name is the catalogue's file name before "_pt.qm"; context the texts' context in it.
    TUserLanguageCatalogue(const char* name, const char* context)
        : name_(name), context_(context) {}
    TUserLanguageCatalogue(const TUserLanguageCatalogue&) = delete;
    TUserLanguageCatalogue& operator=(const TUserLanguageCatalogue&) = delete;

    // Loads the catalogue of the user's language, when the program has one; returns whether
    // it did.
    bool Load();
    // source (UTF-8) in the user's language, or source itself when the catalogue has none.
    QString Translate(const char* source) const;

    QTranslator& Translator() { return translator_; }

  private:
    const char* name_;
    const char* context_;
    QTranslator translator_;
};
