#pragma once
// The chord row of a bar: its beats cut into segments (an incoming chord from an earlier bar, the
// bar's chord blocks, the empty stretches between them, and the cell kept free for the next bar's
// lead-in), each shown as a cell whose width follows the bar's beat spacing; and the row of beat dots
// under it.

#include "model/bar.h"
#include "sheet/edit/chord_span_ops.h"
#include "sheet/engrave/beat_spacing.h"

#include <QGraphicsObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <optional>

namespace cv {

class BarView;

struct BarSegment {
    enum class Kind { chord, continuation, gap };
    Kind kind = Kind::gap;
    ChordBar chord;           // chord and continuation
    int chordIndex = 0;       // chord: index in the bar's blocks; continuation: the source's
    double visibleLength = 0; // chord: beats shown in this bar
    bool endsInBar = false;   // continuation
    int sourceBar = 0;        // continuation
    double coveredBeats = 0;  // continuation
    double start = 0;         // gap
    double length = 0;        // gap
    bool interactive = false; // gap: an empty slot, else the cell kept for the next bar's lead-in

    double cellLength() const;
    // Cells keep their item while their key stays.
    QString key() const;
    friend bool operator==(const BarSegment&, const BarSegment&) = default;
};

// The segments of a bar of `barBeats` beats whose last `trailingBeats` belong to the next bar's lead-in.
QList<BarSegment> chordRowSegments(const Bar& bar, double barBeats, double trailingBeats,
                                   const std::optional<ChordContinuation>& incoming);

// Integer shares of the row: each cell's spaced width in pixels × 100, at least 1.
QList<int> chordRowFlexes(const QList<BarSegment>& segments, const BeatSpacing& spacing, double barBeats,
                          double width);
inline constexpr double kChordCellGap = 2;
// The least room between two printed chord names.
inline constexpr double kPrintChordNameGap = 6;

// Where a chord block may move and whether its box is open to a neighbour.
struct ChordBlockPlace {
    double moveMinStart = 0;
    double moveMaxEnd = 0;
    double resizeMaxEnd = 0;
    bool startsEditing = false;
    bool openLeft = false;
    bool openRight = false;
    friend bool operator==(const ChordBlockPlace&, const ChordBlockPlace&) = default;
};
ChordBlockPlace chordBlockPlace(const QList<BarSegment>& segments, int index, double barBeats,
                                bool hasOutgoingContinuation);

struct ChordsRowInput {
    BarPtr bar;
    int barIndex = 0;
    double barBeats = 4;
    double gridBeats = 0.5;
    BeatSpacing spacing;
    bool slashesOn = false;
    bool slashesInStaff = false;
    std::optional<ChordContinuation> incoming;
    bool hasOutgoingContinuation = false;
    double trailingBeats = 0;
    bool cutMode = false;
    bool hasClipboard = false;
};

// The chord row of one bar item, `size` large; its cells ask the bar item for the look and hand
// requests to its callbacks.
class ChordsRowItem : public QGraphicsObject {
    Q_OBJECT
  public:
    ChordsRowItem(BarView* bar, QGraphicsItem* parent);
    void setInputs(const ChordsRowInput& in, QSizeF size);
    const ChordsRowInput& inputs() const { return in_; }
    const QList<BarSegment>& segments() const { return segments_; }
    double pxPerBeat() const { return pxPerBeat_; }
    // The cell item of a segment key, if shown.
    QGraphicsObject* cell(const QString& key) const { return cells_.value(key); }

    QRectF boundingRect() const override { return QRectF(QPointF(), size_); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;
    // Pointer moves over the cells count as moves over the row.
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

  private:
    BarView* bar_;
    ChordsRowInput in_;
    QSizeF size_;
    QList<BarSegment> segments_;
    double pxPerBeat_ = 0;
    QHash<QString, QPointer<QGraphicsObject>> cells_;
};

// The thin row of grid dots between chord row and staff.
struct DotsRowInput {
    double barBeats = 4;
    double subdivisions = 2;
    bool leadingRepeat = false;
    bool sectionAtLineHead = false;
    bool endRepeat = false;
    std::optional<TimeSig> timeSig;
    bool resizing = false;
    BeatSpacing spacing;
};

struct BeatDot {
    double x = 0;
    bool whole = false; // on a whole beat: larger and darker
    friend bool operator==(const BeatDot&, const BeatDot&) = default;
};
QList<BeatDot> beatDots(const DotsRowInput& in, double width);
inline constexpr double kDotsRowHeight = 7;

class DotsRowItem : public QGraphicsItem {
  public:
    explicit DotsRowItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}
    void setInputs(const DotsRowInput& in, double width);
    QRectF boundingRect() const override { return QRectF(0, 0, width_, kDotsRowHeight); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

  private:
    QList<BeatDot> dots_;
    double width_ = 0;
};

} // namespace cv
