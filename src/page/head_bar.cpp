/*
 * Draws the two kinds of line header and turns clicks on them into one callback. HeadBar rebuilds
 * its display list from inputs, hover state and size at each paint, so its setters only store
 * values and ask for a repaint. PrintHeaderLeading lays its list out once in setInputs and paints
 * the stored result. In both, the press is accepted so that the release arrives at the same item,
 * and the release fires the callback if it is still inside the box.
 */
#include "page/head_bar.h"

#include "i18n/cv_strings.h"
#include "model/transpose.h"
#include "sheet/engrave/paint/display_list_painter.h"
#include "sheet/engrave/paint/music_fonts.h"
#include "sheet/engrave/paint/text_measure.h"
#include "theme/cv_colors.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace cv {

HeadBar::HeadBar(HeadBarInputs inputs, std::function<void()> onTap, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_inputs(std::move(inputs)), m_onTap(std::move(onTap)) {
    // Without a tap the header is a plain picture: no click cursor, no hover colour.
    setAcceptHoverEvents(bool(m_onTap));
    // With no button accepted, clicks go on to whatever lies beneath the header.
    setAcceptedMouseButtons(m_onTap ? Qt::LeftButton : Qt::NoButton);
    if (m_onTap) setCursor(Qt::PointingHandCursor);
}

void HeadBar::setInputs(const HeadBarInputs& inputs) {
    if (inputs == m_inputs) return;
    m_inputs = inputs;
    update();
}

void HeadBar::setSize(QSizeF size) {
    if (size == m_size) return;
    // boundingRect() is built from m_size, so the scene has to be told before the size changes.
    prepareGeometryChange();
    m_size = size;
}

// Joins the key name in the chosen language and naming style with the accidental counts and the
// transposition badge; displayList() feeds the result into the content layout.
QString HeadBar::keyText() const {
    const QString label =
        CvStrings(m_inputs.language).keyNameLabel(m_inputs.keyName, m_inputs.internationalNames);
    return headBarKeyText(label, m_inputs.sharps, m_inputs.flats, transposeBadgeLabel(m_inputs.transpose));
}

DisplayList HeadBar::displayList() const {
    // The colour is baked into the display list, so a hover change needs a new list, which the
    // next paint builds.
    const Argb color = m_hovered ? CvColors::accent().rgba() : withAlpha(kInk, 0.55);
    const HeadBarContent content = headBarContent({.bassClef = m_inputs.bassClef,
                                                   .timeSigNumerator = m_inputs.timeSigNumerator,
                                                   .timeSigDenominator = m_inputs.timeSigDenominator,
                                                   .sharps = m_inputs.sharps,
                                                   .flats = m_inputs.flats,
                                                   .keyText = keyText(),
                                                   .color = color},
                                                  musicFontMetrics(), qtTextMeasure(QString()));
    const QSizeF c = content.size;
    // Scaled down to fit, never up; centred.
    double k = 1;
    // The tighter side decides the factor. Content of 200 x 50 in a box of 100 x 100 gives k =
    // 0.5, is drawn 100 x 25 and moves by (0, 37.5).
    if (c.width() > m_size.width() && c.width() > 0) k = std::min(k, m_size.width() / c.width());
    if (c.height() > m_size.height() && c.height() > 0) k = std::min(k, m_size.height() / c.height());
    const DisplayList scaled = scaledAbout(content.items, QPointF(0, 0), k);
    return translated(scaled, (m_size.width() - c.width() * k) / 2, (m_size.height() - c.height() * k) / 2);
}

QRectF HeadBar::boundingRect() const {
    return QRectF(QPointF(0, 0), m_size);
}

void HeadBar::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    paintDisplayList(*painter, displayList());
}

void HeadBar::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    m_hovered = true;
    update();
}

void HeadBar::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    m_hovered = false;
    update();
}

void HeadBar::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept(); // the whole box takes the tap, empty parts too
}

void HeadBar::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Releasing outside the box calls the tap off.
    if (boundingRect().contains(event->pos()) && m_onTap) m_onTap();
}

PrintHeaderLeading::PrintHeaderLeading(std::function<void()> onTap, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_onTap(std::move(onTap)) {
    setAcceptedMouseButtons(m_onTap ? Qt::LeftButton : Qt::NoButton);
    if (m_onTap) setCursor(Qt::PointingHandCursor);
}

// The layout depends on both the inputs and the width, so they arrive together and the stored list
// always matches them. There is no equality check: each call lays out again and repaints.
void PrintHeaderLeading::setInputs(const PrintHeaderInput& inputs, QSizeF size) {
    prepareGeometryChange();
    m_inputs = inputs;
    m_size = size;
    m_items = printHeaderLayout(inputs, size.width(), musicFontMetrics()).items;
    update();
}

DisplayList PrintHeaderLeading::displayList() const {
    return m_items;
}

QRectF PrintHeaderLeading::boundingRect() const {
    // Nothing is clipped: the clef reaches above and below the staff.
    return QRectF(QPointF(0, 0), m_size).adjusted(0, -40, 0, 40);
}

// Hit testing uses this shape, without the 40 units that boundingRect() adds above and below. A
// click on the part of a clef that sticks out therefore does not count as a tap on the header.
QPainterPath PrintHeaderLeading::shape() const {
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), m_size));
    return path;
}

void PrintHeaderLeading::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    paintDisplayList(*painter, m_items);
}

void PrintHeaderLeading::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
}

void PrintHeaderLeading::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (shape().contains(event->pos()) && m_onTap) m_onTap();
}

// Sets the mode in both directions, so calling it with print on an item cached earlier drops that
// cache.
void editEbene(QGraphicsItem& child, bool print) {
    child.setCacheMode(print ? QGraphicsItem::NoCache : QGraphicsItem::DeviceCoordinateCache);
}

} // namespace cv
