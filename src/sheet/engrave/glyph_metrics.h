#pragma once
// What the geometry needs to know of music-font glyphs, behind a small interface so that layout is
// tested without painting. Sizes are font sizes in pixels; SMuFL fonts have 4 staff spaces to the em.

#include "settings/app_settings.h"

#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace cv {

// SMuFL code points the engraving draws.
namespace smufl {
inline constexpr char32_t noteheadWhole = 0xE0A2, noteheadHalf = 0xE0A3, noteheadBlack = 0xE0A4;
inline constexpr char32_t flag8thUp = 0xE240, flag8thDown = 0xE241, flag16thUp = 0xE242,
                          flag16thDown = 0xE243, flag32ndUp = 0xE244, flag32ndDown = 0xE245;
inline constexpr char32_t augmentationDot = 0xE1E7;
inline constexpr char32_t restWhole = 0xE4E3, restHalf = 0xE4E4, restQuarter = 0xE4E5, rest8th = 0xE4E6,
                          rest16th = 0xE4E7;
inline constexpr char32_t accidentalFlat = 0xE260, accidentalNatural = 0xE261, accidentalSharp = 0xE262;
inline constexpr char32_t gClef = 0xE050, fClef = 0xE062, repeat1Bar = 0xE500;
} // namespace smufl

class GlyphMetrics {
  public:
    virtual ~GlyphMetrics() = default;
    // Horizontal advance of the glyph at the size; none when the font does not describe it.
    virtual std::optional<double> advance(const QString& family, char32_t glyph, double size) const = 0;
    // Ink box relative to the glyph's baseline origin, y downwards.
    virtual std::optional<QRectF> bounds(const QString& family, char32_t glyph, double size) const = 0;
    // A named anchor (e.g. "stemUpSE") relative to the baseline origin, y downwards.
    virtual std::optional<QPointF> anchor(const QString& family, char32_t glyph, const QString& name,
                                          double size) const = 0;
};

// Metrics read from the SMuFL metadata files that come with the music fonts ("<name>.metadata.json").
// "BravuraText" answers with Bravura's glyph shapes.
class SmuflMetrics final : public GlyphMetrics {
  public:
    // Loads every "*.metadata.json" of the folder; families it cannot read stay unknown.
    static SmuflMetrics fromFolder(const QString& folder);
    // Loads one metadata document for a family; false when it is not SMuFL metadata.
    bool addFamily(const QString& family, const QByteArray& metadataJson);
    bool knows(const QString& family) const;

    std::optional<double> advance(const QString& family, char32_t glyph, double size) const override;
    std::optional<QRectF> bounds(const QString& family, char32_t glyph, double size) const override;
    std::optional<QPointF> anchor(const QString& family, char32_t glyph, const QString& name,
                                  double size) const override;

  private:
    struct Glyph {
        std::optional<double> advance; // staff spaces
        std::optional<QRectF> box;     // staff spaces, y up
        QHash<QString, QPointF> anchors;
    };
    const Glyph* find(const QString& family, char32_t glyph) const;

    QHash<QString, QHash<char32_t, Glyph>> m_families;
};

// The music font of engraved glyphs: "Bravura" for ovals and bravura, else the style's own font.
QString musicFontFamily(NoteStyle style);

} // namespace cv
