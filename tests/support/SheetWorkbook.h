#pragma once
// A workbook of one sheet whose XML a test gives as it is, and everything the workbook reader
// makes of it, for comparing one way of reading a sheet with another.

#include <memory>
#include <string>

#include "Exchange.h"
#include "InputFile.h"
#include "XlsxFormat.h"
#include "Zip.h"

inline const std::string SheetMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The workbook of sheet, with the shared strings part sharedStrings when it is not empty;
// stored: the sheet is stored unpacked, so that a test can damage it.
inline std::string OneSheetWorkbook(const std::string& sheet, bool stored = false,
                                    const std::string& sharedStrings = {}) {
    const std::string packageRelationships =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    TStringSink out;
    TZipWriter zip(out, 1);
    zip.AddDeflated("_rels/.rels", packageRelationships +
                                       "<Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
                                       "Target=\"xl/workbook.xml\"/></Relationships>");
    zip.AddDeflated("xl/workbook.xml",
                    "<workbook xmlns=\"" + SheetMainNamespace +
                        "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                        "r:id=\"rId1\"/></sheets></workbook>");
    zip.AddDeflated("xl/_rels/workbook.xml.rels",
                    packageRelationships +
                        "<Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                        "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
                        "Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                        "</Relationships>");
    if (!sharedStrings.empty()) {
        zip.AddDeflated("xl/sharedStrings.xml", sharedStrings);
    }
    if (stored) {
        zip.AddStored("xl/worksheets/sheet1.xml", sheet);
    } else {
        zip.AddDeflated("xl/worksheets/sheet1.xml", sheet);
    }
    zip.Finish();
    return out.Bytes();
}

// Every row the reader gives (its line, each cell's kind and text), one line each, then how
// the read ended: "end", or the refusal with its row and reason.
inline std::string ReadSheetRows(const std::string& workbook, const TSheetSplit& split) {
    const std::unique_ptr<TInputFile> input = TInputFile::FromBytes(workbook, "book.xlsx");
    std::string seen;
    try {
        const std::unique_ptr<TRowReader> reader = OpenXlsxReader(*input, {}, split);
        TImportRow row;
        while (reader->Next(row)) {
            seen += std::to_string(row.line) + (row.sheet ? " sheet" : "");
            for (const TImportCell& cell : row.cells) {
                seen += " [" + std::to_string(int(cell.kind)) + "]" + cell.text;
            }
            seen += "\n";
        }
        seen += "end";
    } catch (const TRowError& error) {
        seen += "row error at " + std::to_string(error.line) + ": " + error.what();
    } catch (const TFormatError& error) {
        seen += "format error: " + std::string(error.what());
    }
    return seen;
}
