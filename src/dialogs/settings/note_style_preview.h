#pragma once
// Two small notes in a note style, as the Appearance tab shows beside each entry of the note-style
// list, and the list's item look with that preview.

#include "settings/app_settings.h"

#include <QColor>
#include <QRectF>
#include <QStyledItemDelegate>
#include <QWidget>

class QPainter;

namespace cv {

// A quarter and a flagged eighth in `box`: ovals drawn as tilted ellipses, the other styles as the
// black notehead of their music font.
void paintNotePair(QPainter& p, const QRectF& box, NoteStyle style, const QColor& color);

// The 46 × 36 box with the pair; repainted only when its style changes.
class NoteStylePreview : public QWidget {
    Q_OBJECT
  public:
    explicit NoteStylePreview(NoteStyle style, QWidget* parent = nullptr);
    NoteStyle style() const { return style_; }
    void setStyle(NoteStyle style);
    QSize sizeHint() const override { return {46, 36}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    NoteStyle style_;
};

// The entries of the note-style list: the label cut with an ellipsis, 8 pixels, the preview. The
// entry's style is its item data.
class NoteStyleItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // How many previews were painted, for checking that the open list shows them.
    int previewsPainted() const { return previews_; }

  private:
    mutable int previews_ = 0;
};

} // namespace cv
