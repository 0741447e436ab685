#pragma once
// The program's own texts (Windows-1252 bytes) and the error box's text rule.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view ApplicationTitle = "Malvorin 1.25";
inline constexpr std::string_view OpenFileFirstMessage =
    "Abrir Primeiro o ficheiro da Base de dados";
inline constexpr std::string_view InvalidInputMessage =
    "Invalid input value.  Use escape key to abandon changes";

// Correcting and erasing a client in the list window.
inline constexpr std::string_view CorrectClientCommand = "Corrigir cliente\x85";  // "…"
inline constexpr std::string_view EraseClientCommand = "Apagar cliente\x85";
inline constexpr std::string_view CorrectClientTitle = "Corrigir cliente";
inline constexpr std::string_view EraseClientTitle = "Apagar cliente";
inline constexpr std::string_view SaveButton = "Guardar";
inline constexpr std::string_view CancelButton = "Cancelar";
inline constexpr std::string_view EraseButton = "Apagar";
inline constexpr std::string_view CorrectAgainButton = "Corrigir de novo";
inline constexpr std::string_view LeaveButton = "Deixar";
// An erased client's row in the grid, and what picking one says in the error box.
inline constexpr std::string_view ErasedClientHint = "Cliente apagado";
inline constexpr std::string_view ErasedClientMessage = "Este cliente foi apagado";
// The question before an erasure: the start, the client named by number, name and NIF, the end.
inline constexpr std::string_view EraseQuestionStart = "Apagar o cliente";
inline constexpr std::string_view EraseQuestionWithoutNif = "sem NIF";
inline constexpr std::string_view EraseQuestionEnd =
    "Todos os dados deste cliente s\xE3o apagados do ficheiro e n\xE3o podem ser recuperados.";
// Another desk (or another copy of the program) changed the client since it was read.
inline constexpr std::string_view ChangedMeanwhileNotSaved =
    "Este cliente foi alterado entretanto (por exemplo noutro posto), e a correc\xE7\xE3o "
    "n\xE3o foi gravada. O ficheiro tem agora:";
inline constexpr std::string_view ChangedMeanwhileNotErased =
    "Este cliente foi alterado entretanto (por exemplo noutro posto), e n\xE3o foi apagado. O "
    "ficheiro tem agora:";
inline constexpr std::string_view CorrectAgainQuestion =
    "Corrigir o cliente a partir destes dados?";
inline constexpr std::string_view EraseAsItIsQuestion =
    "Apagar o cliente assim como est\xE1 agora?";
inline constexpr std::string_view ErasedMeanwhileNotSaved =
    "Este cliente foi apagado entretanto (por exemplo noutro posto), e a correc\xE7\xE3o n\xE3o "
    "foi gravada.";
inline constexpr std::string_view ErasedMeanwhile =
    "Este cliente j\xE1 tinha sido apagado entretanto (por exemplo noutro posto).";

// The list window's find bar, and how many clients the list shows.
inline constexpr std::string_view FindLabel = "Procurar:";
inline constexpr std::string_view FindCloseName = "Fechar a procura";
// "1 cliente", "0 clientes", "25 clientes".
std::string ClientCountText(std::int64_t count);
// The count of a list with more clients than the grid shows: "... (a lista mostra os primeiros
// 33554430)".
std::string CutClientCountText(std::int64_t count, std::int64_t shown);
// A file with more clients than the list shows: told when the list is loaded.
std::string ListCutMessage(std::int64_t records, std::int64_t shown);

// The error box shows a failure's message with a "." appended when the message is not empty
// and its last byte sorts after "."; otherwise unchanged.
std::string ErrorBoxText(std::string_view message);

// The message of a daily backup that could not be made: the data file's name and the backup
// folder (the file system's bytes, shown as far as the code page holds their characters) and
// the store's reason ("Disk full"). Windows-1252, for the error box.
std::string BackupFailedMessage(const std::string& dataPath, const std::string& folder,
                                std::string_view reason);
