#pragma once
// The companion's own texts. Each is written in English in the code and looked up in the
// catalogue of the user's language (cli/translations) when the program has loaded one; the
// store's messages are not among them and stay as the store gives them.
//
//   Tr("records added: %1", count)   "registos adicionados: 3" under a Portuguese language
//
// The English source is the catalogue's key: change a text here and in the catalogue together.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace cli_text_detail {

inline QString Arg(const std::string& text) {
    return QString::fromStdString(text);
}
inline QString Arg(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline QString Arg(const char* text) {
    return QString::fromUtf8(text);
}
template <typename Number>
requires std::is_integral_v<Number> QString Arg(Number number) {
    return QString::number(number);
}

QString Translate(const char* source);

}  // namespace cli_text_detail

// source in the user's language, as UTF-8, its %1, %2 ... replaced by args (UTF-8 texts or
// integers) in order.
template <typename... Args>
std::string Tr(const char* source, const Args&... args) {
    QString text = cli_text_detail::Translate(source);
    if constexpr (sizeof...(Args) > 0) {
        text = text.arg(cli_text_detail::Arg(args)...);
    }
    return text.toStdString();
}

// Loads the catalogue of the user's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), when the
// program has one, and installs it in the application, when there is one, for Qt's own texts;
// the texts stay English otherwise. Call once, before the first Tr.
void LoadCliCatalogue();
