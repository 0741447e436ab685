#pragma once
// The program's own texts (Windows-1252 bytes) and the error box's text rule.

#include <string>
#include <string_view>

inline constexpr std::string_view ApplicationTitle = "Malvorin 1.25";
inline constexpr std::string_view OpenFileFirstMessage =
    "Abrir Primeiro o ficheiro da Base de dados";
inline constexpr std::string_view InvalidInputMessage =
    "Invalid input value.  Use escape key to abandon changes";

// The error box shows a failure's message with a "." appended when the message is not empty
// and its last byte sorts after "."; otherwise unchanged.
std::string ErrorBoxText(std::string_view message);

// The message of a daily backup that could not be made: the data file's name and the backup
// folder (the file system's bytes, shown as far as the code page holds their characters) and
// the store's reason ("Disk full"). Windows-1252, for the error box.
std::string BackupFailedMessage(const std::string& dataPath, const std::string& folder,
                                std::string_view reason);
