#pragma once
// The head of the sheet above the first line: the title centred, the composer at the right and, in
// print preview, the meta lines at the left (play style, tempo with feel, time signature and key).

#include "buses/view_flags.h"
#include "model/song.h"
#include "settings/app_settings.h"
#include "theme/cv_text_style.h"

#include <QGraphicsItem>
#include <QList>
#include <optional>

namespace cv {

struct TitleBlockInputs {
    QString title;
    QString composer;
    int tempo = 120;
    int numerator = 4;
    int denominator = 4;
    QString keyName; // German key name, as the song stores it
    QString playStyle;
    SongFeel feel = SongFeel::none;
    bool print = false;

    static TitleBlockInputs ofSong(const Song& song, bool print);
    bool operator==(const TitleBlockInputs&) const = default;
};

// What the block reads from its surroundings.
struct TitleBlockLook {
    double titleFontSize = 34;
    bool internationalNoteNames = true;
    AppLanguage language = AppLanguage::de;
    PrintModeVariant variant = PrintModeVariant::off;

    static TitleBlockLook of(const AppSettings& settings, PrintModeVariant variant);
    bool operator==(const TitleBlockLook&) const = default;
};

// Family of every text of the block: one per print look, the sans face on screen.
QString titleBlockFontFamily(PrintModeVariant variant);

// One text of the block, standing on its baseline.
struct TitleBlockText {
    QString text;
    CvTextStyle style;
    QPointF baseline; // left end of the baseline, from the block's top-left
    double width = 0;
};

struct TitleBlockLayout {
    double height = 0;              // the whole block
    double titleAreaHeight = 0;     // max(T + 16, 64)
    std::optional<QRectF> titleBox; // the area the title is centred in
    std::optional<QRectF> metaBox;  // the meta column (print preview)
    std::optional<QRectF> composerBox;
    QList<TitleBlockText> texts;
    std::optional<QPointF> feelEquationAt; // top-left of the swing equation
    double feelEquationSize = 17;
};

TitleBlockLayout layoutTitleBlock(const TitleBlockInputs& in, const TitleBlockLook& look, double width);

// The block as a scene item, as wide as the page's column.
class PrintTitleBlock : public QGraphicsItem {
  public:
    explicit PrintTitleBlock(QGraphicsItem* parent = nullptr);

    // Lays out again only when something changed.
    void setInputs(const TitleBlockInputs& in, const TitleBlockLook& look, double width);
    const TitleBlockLayout& layout() const { return layout_; }
    double height() const { return layout_.height; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    TitleBlockInputs in_;
    TitleBlockLook look_;
    double width_ = -1;
    TitleBlockLayout layout_;
};

} // namespace cv
