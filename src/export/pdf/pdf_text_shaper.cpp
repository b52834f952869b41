#include "export/pdf/pdf_text_shaper.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <numeric>
#include <optional>

namespace cv {

namespace {

// Shaping at a large size keeps the toolkit's rounding of advances far below a point.
constexpr int kShaperPixelSize = 1000;

} // namespace

struct PdfTextShaper::Face {
    QString file;
    QRawFont raw;
    QString family; // as registered with the toolkit
    std::shared_ptr<const QHash<quint32, QChar>> codeOfGlyph;

    const QHash<quint32, QChar>& codes() {
        if (codeOfGlyph) return *codeOfGlyph;
        // A font file's map is read once per run of the program: asking for every character of a
        // face costs more than the rest of a page's texts.
        static QHash<QString, std::shared_ptr<const QHash<quint32, QChar>>> known;
        std::shared_ptr<const QHash<quint32, QChar>>& map = known[file];
        if (!map) map = std::make_shared<const QHash<quint32, QChar>>(codesOf(raw));
        codeOfGlyph = map;
        return *codeOfGlyph;
    }

    // Every character of the font's map, the lowest code first: a letter wins over its isolated
    // presentation form that shows the same glyph.
    static QHash<quint32, QChar> codesOf(const QRawFont& raw) {
        QList<QChar> all;
        for (int u = 0x20; u <= 0xFFFF; ++u)
            if (!QChar::isSurrogate(char32_t(u))) all << QChar(char16_t(u));
        QList<quint32> glyphs(all.size());
        int n = int(all.size());
        QHash<quint32, QChar> out;
        if (!raw.glyphIndexesForChars(all.constData(), int(all.size()), glyphs.data(), &n)) return out;
        for (qsizetype i = 0; i < all.size() && i < n; ++i)
            if (glyphs[i] != 0 && !out.contains(glyphs[i])) out.insert(glyphs[i], all[i]);
        return out;
    }
};

PdfTextShaper::PdfTextShaper(QStringList fallbackFolders) : folders_(std::move(fallbackFolders)) {}

PdfTextShaper::~PdfTextShaper() = default;

PdfTextShaper::Face& PdfTextShaper::faceOf(const QString& file) {
    std::shared_ptr<Face>& face = faces_[file];
    if (!face) {
        face = std::make_shared<Face>();
        face->file = file;
        face->raw = QRawFont(file, kShaperPixelSize, QFont::PreferNoHinting);
        face->family = face->raw.familyName();
    }
    return *face;
}

QString PdfTextShaper::fileFor(const QRawFont& used, const QString& primaryFile) {
    const auto same = [&](const QRawFont& f) {
        return f.familyName() == used.familyName() && f.styleName() == used.styleName();
    };
    if (same(faceOf(primaryFile).raw)) return primaryFile;
    if (!candidatesRead_) {
        candidatesRead_ = true;
        QStringList files;
        for (const QString& folder : folders_) {
            QDirIterator it(folder, {QStringLiteral("*.ttf"), QStringLiteral("*.TTF")}, QDir::Files,
                            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            while (it.hasNext())
                files << QFileInfo(it.next()).canonicalFilePath();
        }
        files.removeDuplicates();
        for (const QString& f : std::as_const(files))
            candidates_ << std::make_shared<Face>(Face{f, QRawFont(f, kShaperPixelSize), {}, {}});
    }
    for (const auto& c : std::as_const(candidates_))
        if (c->raw.isValid() && same(c->raw)) {
            faces_.insert(c->file, c);
            return c->file;
        }
    return {};
}

PdfTextLine PdfTextShaper::shape(const QString& text, const QString& fontFile, double size) {
    // Every page repeats the footer's texts and the header: each is shaped once per document.
    const QString key = fontFile + QChar(u'\0') + QString::number(size, 'g', 17) + QChar(u'\0') + text;
    if (const auto it = shaped_.constFind(key); it != shaped_.constEnd()) return *it;
    PdfTextLine line = shapeAnew(text, fontFile, size);
    shaped_.insert(key, line);
    return line;
}

PdfTextLine PdfTextShaper::shapeAnew(const QString& text, const QString& fontFile, double size) {
    PdfTextLine out;
    if (text.isEmpty()) return out;
    Face& primary = faceOf(fontFile);
    if (primary.family.isEmpty() || !primary.raw.isValid()) return out;
    // The toolkit shapes with fonts it knows: the face joins the application's fonts once.
    static QHash<QString, int> registered;
    if (!registered.contains(fontFile))
        registered.insert(fontFile, QFontDatabase::addApplicationFont(fontFile));

    QFont font(primary.family);
    font.setPixelSize(kShaperPixelSize);
    font.setWeight(primary.raw.weight() > 0 ? QFont::Weight(primary.raw.weight()) : QFont::Normal);
    font.setStyle(primary.raw.style());
    font.setStyleName(primary.raw.styleName());
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false); // the PDF sets each run's glyphs with their plain advances
    // A letter spacing, however small, keeps Latin ligatures apart (their glyphs have no character
    // of their own); scripts that need joining are still joined.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);

    QTextLayout layout(text, font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) return out;
    line.setLineWidth(1e9);
    layout.endLayout();

    const double scale = size / kShaperPixelSize;
    out.width = line.naturalTextWidth() * scale;
    QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun& run : std::as_const(runs)) {
        const QString file = fileFor(run.rawFont(), fontFile);
        if (file.isEmpty()) continue;
        const QHash<quint32, QChar>& codes = faces_[file]->codes();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<qsizetype> order(glyphs.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return positions[a].x() < positions[b].x(); });
        // One run per stretch of glyphs that a character names; a glyph without one ends it.
        PdfTextRun piece{file, {}, 0};
        for (qsizetype i : std::as_const(order)) {
            const auto code = codes.constFind(glyphs[i]);
            if (code == codes.constEnd()) {
                if (!piece.codes.isEmpty()) out.runs << piece;
                piece.codes.clear();
                continue;
            }
            if (piece.codes.isEmpty()) piece.x = positions[i].x() * scale;
            piece.codes += *code;
        }
        if (!piece.codes.isEmpty()) out.runs << piece;
    }
    std::sort(out.runs.begin(), out.runs.end(),
              [](const PdfTextRun& a, const PdfTextRun& b) { return a.x < b.x; });
    return out;
}

} // namespace cv
