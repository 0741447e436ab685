#include "AnsiText.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int ByteCount = 256;

// Both directions of the code page as tables, taken once from Qt's own converter. Every
// Windows-1252 byte is one UTF-16 unit, so a table lookup per unit is the whole conversion.
// The tables are used instead of calling the converter per text: the encoder keeps a lone high
// surrogate at the end of its input as pending state and reports no error for it, and a call
// per list cell would cost far more than a lookup.
class CodePage {
  public:
    CodePage() {
        QStringDecoder decoder("windows-1252");
        QStringEncoder encoder("windows-1252");
        if (!decoder.isValid() || !encoder.isValid()) {
            qFatal("Qt has no windows-1252 converter; the data file's texts cannot be read");
        }
        std::array<char, ByteCount> all{};
        for (int b = 0; b < ByteCount; ++b) {
            all[b] = static_cast<char>(b);
        }
        const QString decoded = decoder.decode(QByteArrayView(all.data(), ByteCount));
        if (decoder.hasError() || decoded.size() != ByteCount) {
            qFatal("windows-1252 decoder does not give one character per byte");
        }
        for (int b = 0; b < ByteCount; ++b) {
            const QChar character = decoded[b];
            const char16_t unit = character.unicode();
            // Every byte must come back from its character, or a stored text would change
            // when the list shows it and the form writes it again.
            const QByteArray back = encoder.encode(QStringView(&character, 1));
            if (encoder.hasError() || back.size() != 1 ||
                static_cast<unsigned char>(back[0]) != b || QChar::isSurrogate(unit)) {
                qFatal("windows-1252 byte 0x%02X does not round-trip", b);
            }
            toUnicode_[b] = unit;
            toByte_[b] = {unit, static_cast<unsigned char>(b)};
        }
        std::sort(toByte_.begin(), toByte_.end());
    }

    char16_t Unit(unsigned char byte) const { return toUnicode_[byte]; }

    // The byte of a UTF-16 unit, or -1 when the code page has none (surrogates never have one).
    int Byte(char16_t unit) const {
        // Most texts are ASCII and most Latin-1 letters sit at their own position.
        if (unit < ByteCount && toUnicode_[unit] == unit) {
            return unit;
        }
        const auto found = std::lower_bound(toByte_.begin(), toByte_.end(),
                                            std::pair<char16_t, unsigned char>{unit, 0});
        if (found != toByte_.end() && found->first == unit) {
            return found->second;
        }
        return -1;
    }

  private:
    std::array<char16_t, ByteCount> toUnicode_{};
    std::array<std::pair<char16_t, unsigned char>, ByteCount> toByte_{};
};

const CodePage& Windows1252() {
    static const CodePage table;
    return table;
}

}  // namespace

QString FromAnsi(std::string_view bytes) {
    const CodePage& page = Windows1252();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = QChar(page.Unit(static_cast<unsigned char>(c)));
    }
    return text;
}

std::optional<std::string> ToAnsi(const QString& text) {
    const CodePage& page = Windows1252();
    std::string bytes(static_cast<std::size_t>(text.size()), '\0');
    std::size_t at = 0;
    for (const QChar c : text) {
        const int byte = page.Byte(c.unicode());
        if (byte < 0) {
            return std::nullopt;
        }
        bytes[at++] = static_cast<char>(byte);
    }
    return bytes;
}

bool IsAnsiCharacter(char32_t c) {
    return c <= 0xFFFF && Windows1252().Byte(static_cast<char16_t>(c)) >= 0;
}

QString AnsiOnly(const QString& text) {
    const CodePage& page = Windows1252();
    QString kept;
    kept.reserve(text.size());
    // No surrogate has a byte, so both halves of a character beyond the BMP are dropped
    // together, and so is a lone half.
    for (const QChar c : text) {
        if (page.Byte(c.unicode()) >= 0) {
            kept.append(c);
        }
    }
    return kept;
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
    const CodePage& page = Windows1252();
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Two or three bytes give a character of the basic plane; four never have a byte.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (length == 4 || i + length > utf8.size()) {
            return std::nullopt;
        }
        char32_t c = lead & (length == 2 ? 0x1F : 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        const int byte = page.Byte(static_cast<char16_t>(c));
        if (byte < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(byte));
        i += length;
    }
    return bytes;
}

void AppendAnsiAsUtf8(std::string& out, std::string_view ansi) {
    const CodePage& page = Windows1252();
    for (const char byte : ansi) {
        const char16_t c = page.Unit(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}
