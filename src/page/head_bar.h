#pragma once
// The starts of the sheet's lines: on screen `HeadBar`, the clickable summary of the song's clef, time
// signature, key signature and key name left of the first line; in print `PrintHeaderLeading`; and
// `editEbene`, which keeps a bar's notation repainting apart from the rest of the sheet.

#include "settings/app_settings.h"
#include "sheet/engrave/line_headers.h"

#include <QGraphicsItem>
#include <QPainterPath>
#include <functional>

namespace cv {

struct HeadBarInputs {
    int sharps = 0;
    int flats = 0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    QString keyName; // German key name, as stored
    bool bassClef = false;
    int transpose = 0; // semitones
    bool internationalNames = false;
    AppLanguage language = AppLanguage::de;
    friend bool operator==(const HeadBarInputs&, const HeadBarInputs&) = default;
};

// Both headers take taps only when given a tap handler. An object, so that help mode can register it.
class HeadBar : public QGraphicsObject {
  public:
    HeadBar(HeadBarInputs inputs, std::function<void()> onTap, QGraphicsItem* parent = nullptr);

    void setInputs(const HeadBarInputs& inputs);
    const HeadBarInputs& inputs() const { return m_inputs; }
    // The box the page gives the header; the content is scaled down to fit it and centred.
    void setSize(QSizeF size);
    bool hovered() const { return m_hovered; }

    // What is painted, in the item's coordinates.
    DisplayList displayList() const;
    QString keyText() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

  private:
    HeadBarInputs m_inputs;
    std::function<void()> m_onTap;
    QSizeF m_size{100, 100};
    bool m_hovered = false;
};

// The print-mode header in front of a line's first bar: the engraved start of the staff (clef, key
// signature, the time signature on the first line, the start repeat). The whole box takes taps.
class PrintHeaderLeading : public QGraphicsItem {
  public:
    PrintHeaderLeading(std::function<void()> onTap, QGraphicsItem* parent = nullptr);
    void setInputs(const PrintHeaderInput& inputs, QSizeF size);
    const PrintHeaderInput& inputs() const { return m_inputs; }
    DisplayList displayList() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

  private:
    std::function<void()> m_onTap;
    PrintHeaderInput m_inputs;
    QSizeF m_size;
    DisplayList m_items;
};

// On screen the item paints into a cache of its own, so that repainting a bar's notation leaves its
// neighbours alone and theirs leaves it alone; print capture paints it directly.
void editEbene(QGraphicsItem& child, bool print);

} // namespace cv
