/*
 * Puts together the Windows-1252 texts that vary with a count, a path or a failure's reason; paths
 * go through Unicode so that characters the code page lacks can be dropped.
 */
#include "Messages.h"

#include <QFile>
#include <QFileInfo>

#include "AnsiText.h"

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Compared as unsigned bytes, so Windows-1252 letters such as 0xBA also get their stop.
    if (!text.empty() &&
        static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        // '?' (0x3F) gets a stop too, but '!' (0x21) sorts before '.' (0x2E) and gets none.
        text += '.';
    }
    return text;
}

namespace {

// A path as the error box shows it: its characters the code page holds.
std::string Shown(const QString& path) {
    // AnsiOnly has already dropped what ToAnsi would refuse, so the empty fallback is not reached.
    return ToAnsi(AnsiOnly(path)).value_or(std::string());
}

}  // namespace

std::string BackupFailedMessage(const std::string& dataPath, const std::string& folder,
                                std::string_view reason) {
    const QString data = QFile::decodeName(QByteArray::fromStdString(dataPath));
    // The a after \xE7 is written \x61 because a hex escape takes in every hex digit that follows
    // it.
    return "A c\xF3pia de seguran\xE7\x61 di\xE1ria de " + Shown(QFileInfo(data).fileName()) +
           " n\xE3o foi feita em " + Shown(QFile::decodeName(QByteArray::fromStdString(folder))) +
           ": " + std::string(reason);
}

std::string ClientCountText(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " cliente" : " clientes");
}

std::string CutClientCountText(std::int64_t count, std::int64_t shown) {
    return ClientCountText(count) + " (a lista mostra os primeiros " + std::to_string(shown) + ")";
}

std::string ListCutMessage(std::int64_t records, std::int64_t shown) {
    return "Este ficheiro tem " + std::to_string(records) + " clientes, e a lista mostra os " +
           "primeiros " + std::to_string(shown) +
           ". Os restantes encontram-se com Procurar (Ctrl+F).";
}
