#pragma once
// The headers of the client list's columns 1 ... 8, one per record field in record order
// (Windows-1252): the list window's grid and the printed list show them.

#include <array>
#include <string_view>

#include "ClientRecord.h"

inline constexpr std::array<std::string_view, ClientFieldCount> ListColumnHeaders = {
    "Cliente N\xBA :", "Nome :", "Telefone :",  "Morada :",
    "NIB :",           "NIF :",  "Freguesia :", "e-Mail :",
};
