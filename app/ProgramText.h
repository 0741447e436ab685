#pragma once
// What the program prints on the command line (--help, wrong usage) in the system's language,
// as command-line tools do: English in the code, looked up in the program's catalogue
// (app/translations) for the user's language. The windows' texts are Portuguese always and are
// not among these.

#include <QString>
#include <string>

namespace program_text_detail {
QString Translate(const char* source);
}

// source in the user's language (UTF-8), its %1 ... replaced by the UTF-8 texts args.
template <typename... Args>
std::string ProgramText(const char* source, const Args&... args) {
    QString text = program_text_detail::Translate(source);
    if constexpr (sizeof...(Args) > 0) {
        text = text.arg(QString::fromStdString(args)...);
    }
    return text.toStdString();
}

// Loads the catalogue of the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) when the
// program has one. Call once, before the first ProgramText.
void LoadProgramCatalogue();
