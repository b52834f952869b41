#pragma once
// The name of a hovered or placed note shown for a moment over its bar: a small box in the accent's
// light colours that stays three seconds at full opacity and then fades out over half a second. A new
// flash (a new serial) is a new item that starts again at full opacity. The page asks for one with a
// NoteNameFlashAt.

#include "platform/timer_source.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QString>
#include <memory>

class QVariantAnimation;

namespace cv {

// The note name shown for a moment beside a note of a bar.
struct NoteNameFlashAt {
    int bar = 0;
    double beat = 0;
    QString text;
    int generation = 0; // a newer flash of the same note shows again
    friend bool operator==(const NoteNameFlashAt&, const NoteNameFlashAt&) = default;
};

class NoteNameFlashItem : public QGraphicsObject {
    Q_OBJECT
  public:
    static constexpr int kHoldMs = 3000;
    static constexpr int kFadeMs = 500;

    // Centred on `centreX`, its top at `top`, in the parent's coordinates. The hold runs on `timers`
    // (the page's); none: event-loop timers of its own.
    NoteNameFlashItem(const QString& name, int serial, double centreX, double top, TimerSource* timers,
                      QGraphicsItem* parent);
    ~NoteNameFlashItem() override;

    int serial() const { return serial_; }
    const QString& name() const { return name_; }
    void placeAt(double centreX, double top);

    QRectF boundingRect() const override { return box_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

  private:
    QString name_;
    int serial_ = 0;
    QRectF box_;
    QPointer<QVariantAnimation> fade_;
    std::unique_ptr<QtTimerSource> ownTimers_;
    std::unique_ptr<PendingTimer> hold_;
};

} // namespace cv
