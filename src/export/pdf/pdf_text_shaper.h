#pragma once
// Lays out one line of band text the way the sheet's own texts are laid out: the toolkit shapes
// it in the given face, takes any character the face lacks from a fallback font, joins Arabic
// letters and puts right-to-left words in their order. The result names, per run, the font file
// and the character codes of its glyphs in drawing order, so the PDF writer can set the same
// glyphs as text that stays searchable.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QRawFont;

namespace cv {

// Glyphs of one font, drawn from left to right starting `x` from the line's left end. `codes`
// holds one character code per glyph, found through the font's own character map (a joined
// Arabic letter gives its presentation form).
struct PdfTextRun {
    QString fontFile;
    QString codes;
    double x = 0;
};

struct PdfTextLine {
    QList<PdfTextRun> runs;
    double width = 0; // advance of the whole line
};

class PdfTextShaper {
  public:
    // `fallbackFolders` are searched (with their subfolders) for the TrueType file of a fallback
    // font the toolkit picks.
    explicit PdfTextShaper(QStringList fallbackFolders);
    ~PdfTextShaper();
    PdfTextShaper(const PdfTextShaper&) = delete;
    PdfTextShaper& operator=(const PdfTextShaper&) = delete;

    // `text` set in the face of `fontFile` at `size` (points). Glyphs whose font file is not
    // found, or that no character maps to, are left out rather than drawn as empty boxes.
    PdfTextLine shape(const QString& text, const QString& fontFile, double size);

  private:
    struct Face;
    PdfTextLine shapeAnew(const QString& text, const QString& fontFile, double size);
    Face& faceOf(const QString& file);
    // The file of the face the toolkit used for a run; empty when none of the folders holds it.
    QString fileFor(const QRawFont& used, const QString& primaryFile);

    QStringList folders_;
    QHash<QString, std::shared_ptr<Face>> faces_; // by file
    QList<std::shared_ptr<Face>> candidates_;     // fallback files, read on first need
    bool candidatesRead_ = false;
    QHash<QString, PdfTextLine> shaped_; // by face, size and text
};

} // namespace cv
