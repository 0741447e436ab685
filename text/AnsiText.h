#pragma once
// The one conversion between Qt's Unicode strings and the Windows-1252 bytes the data file
// holds. Decoding never fails (all 256 bytes have a character); encoding reports a character
// the code page cannot hold instead of replacing it.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

QString FromAnsi(std::string_view bytes);

// The Windows-1252 bytes of text, or nothing when any character of it has no byte.
std::optional<std::string> ToAnsi(const QString& text);

// Whether the code page holds this character.
bool IsAnsiCharacter(char32_t c);

// text without the characters the code page cannot hold.
QString AnsiOnly(const QString& text);

// The same conversion between Windows-1252 and UTF-8 (the exchange formats' texts) without a
// QString in between: the Windows-1252 bytes of utf8 (which must be valid UTF-8), or nothing
// when a character of it has no byte; and ansi appended to out as UTF-8.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
void AppendAnsiAsUtf8(std::string& out, std::string_view ansi);
