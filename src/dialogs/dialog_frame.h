#pragma once
// The pieces the dialogs' frames share: the scroll area that lets a dialog's long part shrink when the
// window cuts the dialog, and the plain-text label in a text style.

#include "theme/cv_text_style.h"

#include <QScrollArea>

#include <optional>

class QLabel;

namespace cv {

// As tall as its content until the window cuts the dialog, then it scrolls: no frame, no horizontal
// bar, the panel showing through.
class DialogScrollArea : public QScrollArea {
  public:
    // `minimumHeight`: the least height kept when the window is small, never more than the content's
    // (none: the scroll area's own minimum).
    explicit DialogScrollArea(QWidget* parent = nullptr, std::optional<int> minimumHeight = std::nullopt);
    // Puts `inner` in and keeps it transparent (setWidget turns its background on).
    void setContent(QWidget* inner);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    std::optional<int> minimumHeight_;
};

// A label of plain text in `style`, wrapping unless told not to.
QLabel* dialogTextLabel(const QString& text, const CvTextStyle& style, QWidget* parent, bool wrap = true);

} // namespace cv
