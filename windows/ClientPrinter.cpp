#include "ClientPrinter.h"

#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <chrono>
#include <stdexcept>

#include "AnsiText.h"
#include "ClientPrintDocument.h"
#include "Messages.h"

namespace {

// The program's own texts (Windows-1252).
constexpr const char* CannotWriteFile = "N\xE3o foi poss\xEDvel escrever o ficheiro ";
constexpr const char* CannotPrint = "N\xE3o foi poss\xEDvel imprimir em ";
constexpr const char* Printing = "A imprimir a lista de clientes...";

// A print that takes longer than this shows its progress.
constexpr std::chrono::milliseconds ProgressDelay{500};

// Text shown in the error box: the code page's characters of text, the others left out.
std::string ForMessage(const QString& text) {
    return ToAnsi(AnsiOnly(text)).value_or(std::string());
}

bool ToFile(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

}  // namespace

bool TClientPrinter::Print(const TClientRows& rows, const QString& fileName, QWidget* parent) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(TClientPrintDocument::PageLayout());
    printer.setDocName(fileName);
    const TClientPrintDocument document(rows, fileName, QDate::currentDate());

    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // A selection or the current page mean nothing here; ranges of pages do.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, document.PageCount(printer));
    if (dialogs_.Exec(dialog) != QDialog::Accepted) {
        return false;
    }
    int first = 1;
    int last = document.PageCount(printer);
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage();
        last = std::max(first, printer.toPage());
    }

    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error(ToFile(printer)
                                     ? CannotWriteFile + ForMessage(printer.outputFileName())
                                     : CannotPrint + ForMessage(printer.printerName()));
    }
    // Half a list is no list: a printer drops the job, a PDF file goes.
    const auto drop = [&] {
        printer.abort();
        painter.end();
        if (ToFile(printer)) {
            QFile::remove(printer.outputFileName());
        }
    };
    // A long list (some thirty pages a second) shows how far it is, and can be stopped.
    QProgressDialog progress(FromAnsi(Printing), QProgressDialog::tr("Cancel"), 0, last - first + 1,
                             parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(FromAnsi(ApplicationTitle));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(int(ProgressDelay.count()));
    bool painted = false;
    try {
        painted = document.Paint(painter, printer, first, last, [&](int done, int) {
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    } catch (...) {
        drop();
        throw;
    }
    if (!painted) {
        drop();
        return false;
    }
    painter.end();
    return true;
}
