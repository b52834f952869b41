#pragma once
// One bar of a line on the sheet: a graphics item that shows its key's inputs (chord row, beat dots,
// staff or staff-less row, or the print chart bar), draws its frame and barline highlights, keeps the
// bar's small interaction state (hover, open chord fields, a running chord resize, the live lead-in
// tail) and hands every change up through its callbacks; it never changes the song.

#include "sheet/view/bar_memo.h"
#include "sheet/view/sheet_scopes.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QSet>
#include <optional>

namespace cv {

struct AppSettings;

class BarView : public QGraphicsObject {
    Q_OBJECT
  public:
    BarView(const BarKey& key, BarCallbacks callbacks, const SheetScopes& scopes,
            QGraphicsItem* parent = nullptr);
    ~BarView() override;

    // New inputs for the same bar place: the state stays; a new global index registers the bar anew.
    void setInputs(const BarKey& key, BarCallbacks callbacks);
    const BarKey& key() const { return key_; }
    const BarCallbacks& callbacks() const { return callbacks_; }

    // The bar's box, given by the line.
    void setSize(QSizeF size);
    QSizeF size() const { return size_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // How often the content was assembled (tests count rebuilds).
    int buildCount() const { return buildCount_; }

    // The live tail of a lead-in drag into this bar, when the page publishes one for it.
    std::optional<double> liveTrailingBeats() const { return liveTrailingBeats_; }
    // The beats the bar keeps at its end for the next bar's lead-in: the live value while a drag
    // runs, else the stored one.
    double effectiveTrailingPreExt() const;

    // A chord resize of this bar begins or ends (drags of chord and continuation blocks bracket
    // themselves with these); the page is told even after the item left the scene.
    void onResizeBegin();
    void onResizeFinish();
    bool isResizing() const { return resizing_; }
    const BarPtr& resizeSnapshot() const { return resizeSnapshot_; }

    // A chord field of the bar opened or closed.
    void onChordEditingChanged(int chord, bool editing, QObject* field);
    bool isEditing() const;

  private:
    void connectLiveResize();
    void onLiveTrailingChanged();
    void registerAfterFrame();
    void afterFrame(std::function<void()> work);
    void rebuild();

    BarKey key_;
    BarCallbacks callbacks_;
    SheetScopes scopes_;
    QSizeF size_{240, 160};
    int buildCount_ = 0;

    // State of the bar place.
    bool endBarlineHovered_ = false;
    bool startBarlineHovered_ = false;
    bool tailHandleHovered_ = false;
    bool tailHandleDragging_ = false;
    double dragOriginX_ = 0;
    double dragOriginBeats_ = 0;
    QList<QPointer<QObject>> editingChordFields_;
    bool staffHovered_ = false;
    bool chordRowHovered_ = false;
    bool chordRowHighlightSuppressed_ = false;
    std::optional<QPointF> suppressionOrigin_;
    bool resizing_ = false;
    BarPtr resizeSnapshot_;
    std::optional<double> liveTrailingBeats_;

    QPointer<LiveResizeNotifier> listenedLiveResize_;
    QMetaObject::Connection liveResizeConnection_;
};

} // namespace cv
