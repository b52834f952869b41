#pragma once
// Small music-symbol pictures for the sheet, the print header, the song header editor, the toolbars
// and the menus: SMuFL text, time-signature digits and stacks, the swing-feel equation, a drawn
// note-head icon and the time-signature tool icon. Each is a value that measures and paints itself,
// so scene items paint them directly; CvGlyphView shows one as a widget. They take no input.

#include "theme/cv_text_style.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace cv {

class CvGlyph {
  public:
    virtual ~CvGlyph() = default;
    virtual QSizeF extent() const = 0;
    // `inherited` is the surrounding text colour, for glyphs given no colour of their own.
    virtual void paint(QPainter& p, QPointF topLeft, const QColor& inherited) const = 0;
    // Where ink falls, relative to the layout box's top-left: music glyphs reach well beyond the
    // tight line boxes their views lay out with.
    QRectF inkRect() const;
};

// A run of SMuFL characters in "BravuraText", line height 1.0.
struct SmuflText : CvGlyph {
    QString text;
    double size = 20;
    std::optional<QColor> color;

    SmuflText(QString t, double s, std::optional<QColor> c = std::nullopt)
        : text(std::move(t)), size(s), color(c) {}
    QSizeF extent() const override;
    void paint(QPainter& p, QPointF topLeft, const QColor& inherited) const override;
};

// A number in time-signature digits (U+E080 + digit), each centred in a box half the size wide.
// The sign is not drawn.
struct SmuflDigits : CvGlyph {
    int number = 0;
    double size = 20;
    std::optional<QColor> color;
    QString fontFamily = QStringLiteral("Petaluma");

    SmuflDigits(int n, double s, std::optional<QColor> c = std::nullopt,
                QString family = QStringLiteral("Petaluma"))
        : number(n), size(s), color(c), fontFamily(std::move(family)) {}
    static QString glyphsFor(int number);
    QSizeF extent() const override;
    void paint(QPainter& p, QPointF topLeft, const QColor& inherited) const override;
};

enum class TimeSigLayout { schraegstrich };

// The numerator over the denominator, crossed by the fractional slash.
struct SmuflTimeSignature : CvGlyph {
    TimeSigLayout layout = TimeSigLayout::schraegstrich;
    QString fontFamily = QStringLiteral("Petaluma");
    int numerator = 4;
    int denominator = 4;
    double size = 20;
    std::optional<QColor> color;

    SmuflTimeSignature(int num, int den, double s, std::optional<QColor> c = std::nullopt,
                       QString family = QStringLiteral("Petaluma"))
        : fontFamily(std::move(family)), numerator(num), denominator(den), size(s), color(c) {}
    // The width bar views reserve for the stack: the longer number's digits × half the size.
    static double stackWidth(int numerator, int denominator, double size);
    QSizeF extent() const override;
    void paint(QPainter& p, QPointF topLeft, const QColor& inherited) const override;
};

// Two beamed eighths = a triplet of a quarter and an eighth: the swing feel in the tempo line.
struct SmuflFeelEquation : CvGlyph {
    double size = 17;
    std::optional<QColor> color;
    QString fontFamily = QStringLiteral("Petaluma");

    SmuflFeelEquation(double s, std::optional<QColor> c = std::nullopt,
                      QString family = QStringLiteral("Petaluma"))
        : size(s), color(c), fontFamily(std::move(family)) {}
    QSizeF extent() const override;
    // Where its parts stand, below the top of its extent: for setting it on a line of text.
    double baseline() const;
    void paint(QPainter& p, QPointF topLeft, const QColor& inherited) const override;
};

// A stem with `count` tilted heads stacked 5 px apart, painted into a box.
struct CvNoteGlyphPainter {
    QColor color;
    int count = 1;
    bool filled = true;
    double headWidth = 7;
    double headHeight = 5;
    double bottomInset = 5;

    // Centre of head i in a box of `box` size.
    QPointF headCentre(QSizeF box, int i) const;
    double stemX(QSizeF box) const;
    void paint(QPainter& p, const QRectF& box) const;
    // Painted again only when an input differs.
    bool shouldRepaint(const CvNoteGlyphPainter& previous) const { return !(*this == previous); }
    bool operator==(const CvNoteGlyphPainter&) const = default;
};

// The time-signature tool's icon: a small "2" and "4" split by a slanted bar.
struct TimeSigToolGlyph : CvGlyph {
    double size = 18;
    std::optional<QColor> color;

    explicit TimeSigToolGlyph(double s, std::optional<QColor> c = std::nullopt) : size(s), color(c) {}
    double barWidth() const;
    QSizeF extent() const override;
    void paint(QPainter& p, QPointF topLeft, const QColor& inherited) const override;
};

// Shows one glyph; the surrounding text colour is the palette's window text. The view is as large as
// the glyph's ink and its layout box together; layoutOrigin() is where the layout box starts.
class CvGlyphView : public QWidget {
  public:
    explicit CvGlyphView(std::shared_ptr<const CvGlyph> glyph, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QPointF layoutOrigin() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::shared_ptr<const CvGlyph> glyph_;
};

// Shows a note-glyph painter in a fixed box (the toolbars use 22 × 24).
class CvNoteGlyphView : public QWidget {
  public:
    CvNoteGlyphView(const CvNoteGlyphPainter& painter, QSize box, QWidget* parent = nullptr);
    void setPainter(const CvNoteGlyphPainter& painter);
    QSize sizeHint() const override { return box_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    CvNoteGlyphPainter painter_;
    QSize box_;
};

} // namespace cv
