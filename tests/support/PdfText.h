#pragma once
// A PDF file read back by poppler's tools (package poppler-utils): the text of a page as
// pdftotext lays it out, and the number of pages pdfinfo counts.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// What program prints on standard output; a failure to run it or a non-zero exit fails the test.
inline QString PopplerOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of page (from 1) of the PDF file at path.
inline QString PdfPageText(const QString& path, int page) {
    return PopplerOutput(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                          QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
}

// The number of pages of the PDF file at path; -1 when pdfinfo does not say.
inline int PdfPageCount(const QString& path) {
    const QStringList lines = PopplerOutput(QStringLiteral("pdfinfo"), {path}).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}
