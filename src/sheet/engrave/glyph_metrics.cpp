/*
 * Reads SMuFL metadata into a table of glyph measures per font family and answers layout queries
 * from it. Loading walks a fixed list of glyph names, so the table holds only glyphs the engraving
 * knows. Values stay in staff spaces with y up, as in the metadata; each query scales them by a
 * quarter of the font size, and those for boxes and anchors also flip y. Families have to be added
 * before they are queried, and a missing family, glyph or value gives an empty optional, which
 * leaves the fallback to the caller.
 */
#include "sheet/engrave/glyph_metrics.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cv {

namespace {

// SMuFL names of the glyphs the engraving draws; the metadata files key glyphs by name.
const QHash<QString, char32_t>& glyphNames() {
    // Built once, on the first call. A glyph left out here gets no metrics in any family, even if
    // the font's metadata describes it. The time signature digits and slashes are given as bare
    // code points because the smufl namespace has no constants for them.
    static const QHash<QString, char32_t> names{
        {QStringLiteral("noteheadWhole"), smufl::noteheadWhole},
        {QStringLiteral("noteheadHalf"), smufl::noteheadHalf},
        {QStringLiteral("noteheadBlack"), smufl::noteheadBlack},
        {QStringLiteral("flag8thUp"), smufl::flag8thUp},
        {QStringLiteral("flag8thDown"), smufl::flag8thDown},
        {QStringLiteral("flag16thUp"), smufl::flag16thUp},
        {QStringLiteral("flag16thDown"), smufl::flag16thDown},
        {QStringLiteral("flag32ndUp"), smufl::flag32ndUp},
        {QStringLiteral("flag32ndDown"), smufl::flag32ndDown},
        {QStringLiteral("augmentationDot"), smufl::augmentationDot},
        {QStringLiteral("restWhole"), smufl::restWhole},
        {QStringLiteral("restHalf"), smufl::restHalf},
        {QStringLiteral("restQuarter"), smufl::restQuarter},
        {QStringLiteral("rest8th"), smufl::rest8th},
        {QStringLiteral("rest16th"), smufl::rest16th},
        {QStringLiteral("accidentalFlat"), smufl::accidentalFlat},
        {QStringLiteral("accidentalNatural"), smufl::accidentalNatural},
        {QStringLiteral("accidentalSharp"), smufl::accidentalSharp},
        {QStringLiteral("gClef"), smufl::gClef},
        {QStringLiteral("fClef"), smufl::fClef},
        {QStringLiteral("repeat1Bar"), smufl::repeat1Bar},
        {QStringLiteral("timeSig0"), 0xE080},
        {QStringLiteral("timeSig1"), 0xE081},
        {QStringLiteral("timeSig2"), 0xE082},
        {QStringLiteral("timeSig3"), 0xE083},
        {QStringLiteral("timeSig4"), 0xE084},
        {QStringLiteral("timeSig5"), 0xE085},
        {QStringLiteral("timeSig6"), 0xE086},
        {QStringLiteral("timeSig7"), 0xE087},
        {QStringLiteral("timeSig8"), 0xE088},
        {QStringLiteral("timeSig9"), 0xE089},
        {QStringLiteral("timeSigSlash"), 0xE08F},
        {QStringLiteral("timeSigFractionalSlash"), 0xE08E},
    };
    return names;
}

std::optional<QPointF> pair(const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    // A missing value reads as an empty array, so absent and malformed pairs both end here as
    // nullopt instead of passing for (0, 0).
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble()) return std::nullopt;
    return QPointF(a[0].toDouble(), a[1].toDouble());
}

// Applied on lookup only; addFamily keys the data by the name it is given. Both spellings of the
// text font thus share the entry stored as "Bravura".
QString canonicalFamily(const QString& family) {
    return family == QLatin1String("BravuraText") || family == QLatin1String("Bravura Text")
               ? QStringLiteral("Bravura")
               : family;
}

} // namespace

QString musicFontFamily(NoteStyle style) {
    switch (style) {
    case NoteStyle::petaluma:
        return QStringLiteral("Petaluma");
    case NoteStyle::sebastian:
        return QStringLiteral("Sebastian");
    // These styles leave the switch for the shared return below. With no default case, a compiler
    // that checks enum switches can point out a style added later.
    case NoteStyle::ovals:
    case NoteStyle::bravura:
        break;
    }
    return QStringLiteral("Bravura");
}

SmuflMetrics SmuflMetrics::fromFolder(const QString& folder) {
    SmuflMetrics m;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("*.metadata.json")}, QDir::Files);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        // Unparsable content becomes an empty object, whose font name is empty, so such a file is
        // skipped just like one that cannot be opened. A folder without matching files gives
        // metrics that know no family.
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        const QString family = root.value(QStringLiteral("fontName")).toString();
        if (!family.isEmpty()) m.addFamily(family, QJsonDocument(root).toJson(QJsonDocument::Compact));
    }
    return m;
}

bool SmuflMetrics::addFamily(const QString& family, const QByteArray& metadataJson) {
    const QJsonObject root = QJsonDocument::fromJson(metadataJson).object();
    const QJsonObject advances = root.value(QStringLiteral("glyphAdvanceWidths")).toObject();
    const QJsonObject boxes = root.value(QStringLiteral("glyphBBoxes")).toObject();
    const QJsonObject anchors = root.value(QStringLiteral("glyphsWithAnchors")).toObject();
    // Anchors alone do not count as metadata. Returning before the insert leaves an entry already
    // held for the family untouched.
    if (advances.isEmpty() && boxes.isEmpty()) return false;
    QHash<char32_t, Glyph> glyphs;
    for (auto it = glyphNames().cbegin(); it != glyphNames().cend(); ++it) {
        Glyph g;
        const QJsonValue adv = advances.value(it.key());
        if (adv.isDouble()) g.advance = adv.toDouble();
        const QJsonObject box = boxes.value(it.key()).toObject();
        const auto ne = pair(box.value(QStringLiteral("bBoxNE")));
        const auto sw = pair(box.value(QStringLiteral("bBoxSW")));
        // The south-west corner goes in as the rect's top left, so top() is the lower edge and
        // bottom() the upper one until bounds() flips them.
        if (ne && sw) g.box = QRectF(*sw, *ne);
        const QJsonObject a = anchors.value(it.key()).toObject();
        for (auto ai = a.begin(); ai != a.end(); ++ai) {
            if (const auto p = pair(ai.value())) g.anchors.insert(ai.key(), *p);
        }
        // A glyph with no usable data is not stored, so find() reports it as unknown. A family can
        // therefore be known and still lack single glyphs.
        if (g.advance || g.box || !g.anchors.isEmpty()) glyphs.insert(it.value(), g);
    }
    // Loading a family again replaces its whole glyph table; nothing is merged.
    m_families.insert(family, glyphs);
    return true;
}

bool SmuflMetrics::knows(const QString& family) const {
    return m_families.contains(canonicalFamily(family));
}

// The pointer leads into m_families, so use it before another addFamily can change the table.
const SmuflMetrics::Glyph* SmuflMetrics::find(const QString& family, char32_t glyph) const {
    const auto f = m_families.constFind(canonicalFamily(family));
    if (f == m_families.cend()) return nullptr;
    const auto g = f->constFind(glyph);
    return g == f->cend() ? nullptr : &*g;
}

std::optional<double> SmuflMetrics::advance(const QString& family, char32_t glyph, double size) const {
    const Glyph* g = find(family, glyph);
    if (!g) return std::nullopt;
    // Fonts without advance widths: glyphs start at their origin, so the ink's right edge serves.
    if (!g->advance && g->box) return std::max(0.0, g->box->right()) * size / 4;
    if (!g->advance) return std::nullopt;
    // Four staff spaces make one em, so an advance of 1.2 at size 40 is 1.2 * 40 / 4 = 12 pixels.
    return *g->advance * size / 4;
}

std::optional<QRectF> SmuflMetrics::bounds(const QString& family, char32_t glyph, double size) const {
    const Glyph* g = find(family, glyph);
    if (!g || !g->box) return std::nullopt;
    // One staff space in pixels. At size 40 it is 10, so a box from (0, -1) to (1, 3) with y up
    // becomes top -30, bottom 10, left 0 and right 10.
    const double k = size / 4;
    // Metadata boxes have y up; ours y down.
    return QRectF(QPointF(g->box->left() * k, -g->box->bottom() * k),
                  QPointF(g->box->right() * k, -g->box->top() * k));
}

std::optional<QPointF> SmuflMetrics::anchor(const QString& family, char32_t glyph, const QString& name,
                                            double size) const {
    const Glyph* g = find(family, glyph);
    // Checked by name first because value() would answer (0, 0) for a missing anchor, which is
    // also a valid position.
    if (!g || !g->anchors.contains(name)) return std::nullopt;
    const QPointF p = g->anchors.value(name);
    return QPointF(p.x() * size / 4, -p.y() * size / 4);
}

} // namespace cv
