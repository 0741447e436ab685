// The exchange formats malvorin-cli knows, chosen by a file's suffix: the one place that lists
// them.

#include <algorithm>
#include <array>
#include <cctype>

#include "CliText.h"
#include "CsvFormat.h"
#include "ExchangeFormat.h"
#include "ExchangeLimits.h"
#include "OdsFormat.h"
#include "VcardFormat.h"
#include "XlsxFormat.h"

namespace {

// The order counts: StandardStreamFormat takes the first entry, and KnownSuffixes lists them as
// they stand. The two sheet formats are limited to MaxSheetRows - 1 = 1,048,575 clients, since the
// header takes one row.
const std::array<TExchangeFormat, 4> Formats = {{
    {".csv", "CSV", true, true, std::nullopt, OpenCsvReader, OpenCsvWriter},
    {".xlsx", "workbook", false, false, MaxSheetRows - 1, OpenXlsxReader, OpenXlsxWriter},
    {".ods", "OpenDocument spreadsheet", false, false, MaxSheetRows - 1, OpenOdsReader,
     OpenOdsWriter},
    {".vcf", "vCard", false, false, std::nullopt, OpenVcardReader, OpenVcardWriter},
}};

}  // namespace

const TExchangeFormat* FormatFor(std::string_view path) {
    for (const TExchangeFormat& format : Formats) {
        const std::string_view suffix = format.suffix;
        // Only the path's letters are lowered, so "A.CSV" matches ".csv", and a suffix in the
        // table must itself be lower case. The size test keeps the compared range inside the path
        // and also refuses a path that is nothing but a suffix.
        if (path.size() > suffix.size() &&
            std::equal(
                suffix.begin(), suffix.end(), path.end() - std::ptrdiff_t(suffix.size()),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
            return &format;
        }
    }
    return nullptr;
}

const TExchangeFormat& StandardStreamFormat() {
    return Formats.front();
}

std::string KnownSuffixes() {
    std::string list;
    for (std::size_t i = 0; i < Formats.size(); ++i) {
        if (i > 0) {
            list += i + 1 == Formats.size() ? Tr(" or ") : ", ";
        }
        list += Formats[i].suffix;
    }
    return list;
}
