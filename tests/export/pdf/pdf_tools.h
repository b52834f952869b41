#pragma once
// The poppler command-line tools, run on a written PDF: what a reader of the file sees.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cv::test {

// Standard output of a poppler tool; the test fails on a tool that does not run or exits non-zero.
inline QString popplerOutput(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What a command-line tool printed and how it ended.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline ToolRun runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    ToolRun run;
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << tool.toStdString() << " did not run";
        return run;
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// A word pdftotext found on a page, with its box in points from the page's top-left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

inline QList<PdfWord> pdfWords(const QString& pdf, int page) {
    const QString html = popplerOutput(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                      QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        words << PdfWord{m.captured(5), QRectF(topLeft, bottomRight)};
    }
    return words;
}

// The font program (the TrueType file as embedded) of the font whose name contains `name`; empty
// when there is none.
inline QByteArray embeddedFontProgram(const QString& pdf, const QString& name) {
    const ToolRun json =
        runTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), pdf});
    const QJsonArray parts = QJsonDocument::fromJson(json.out.toUtf8()).object().value("qpdf").toArray();
    const QJsonObject objects = parts.size() > 1 ? parts[1].toObject() : QJsonObject();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject value = it.value().toObject().value("value").toObject();
        if (!value.value("/FontName").toString().contains(name) || !value.contains("/FontFile2")) continue;
        const QString object = value.value("/FontFile2").toString().section(u' ', 0, 0);
        QProcess p;
        p.start(QStringLiteral("qpdf"),
                {QStringLiteral("--show-object=") + object, QStringLiteral("--filtered-stream-data"), pdf});
        if (!p.waitForFinished(60'000) || p.exitCode() != 0) return {};
        return p.readAllStandardOutput();
    }
    return {};
}

inline QString pdfInfo(const QString& pdf) {
    return popplerOutput(QStringLiteral("pdfinfo"), {pdf});
}

// The text of pages first .. last, laid out as on the page.
inline QString pdfText(const QString& pdf, int first, int last) {
    return popplerOutput(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(first),
                          QStringLiteral("-l"), QString::number(last), pdf, QStringLiteral("-")});
}

// The rows of `pdfimages -list` below its two header lines, split into columns.
inline QList<QStringList> pdfImages(const QString& pdf) {
    QList<QStringList> rows;
    const QStringList lines = popplerOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i)
        rows << lines[i].split(u' ', Qt::SkipEmptyParts);
    return rows;
}

// The rows of `pdffonts` below its two header lines.
inline QStringList pdfFonts(const QString& pdf) {
    QStringList lines = popplerOutput(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(2);
}

// One page rendered at `dpi`.
inline QImage pdfPageImage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString stem = QDir(dir.path()).filePath(QStringLiteral("page"));
    popplerOutput(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                   QString::number(page), QStringLiteral("-l"), QString::number(page),
                   QStringLiteral("-singlefile"), pdf, stem});
    return QImage(stem + QStringLiteral(".png"));
}

// One page of a document held in memory, rendered at `dpi`; a null image when it cannot be written.
inline QImage pdfPageImage(const QByteArray& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("document.pdf"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) return {};
    out.close();
    return pdfPageImage(path, page, dpi);
}

} // namespace cv::test
