#pragma once
// The popup of the song toolbar's section button: a row of the letters A to E, five named sections
// and a field for a label of one's own at its foot. It answers the chosen label, or nothing.

#include "platform/async_result.h"
#include "widgets/tap_tile.h"

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

namespace cv {

// A 24 × 24 letter with its hover look; a tap chooses it.
class SectionLetterButton : public TapTile {
    Q_OBJECT
  public:
    SectionLetterButton(QString letter, std::function<void(const QString&)> onTap, QWidget* parent = nullptr);
    const QString& letter() const { return letter_; }
    QSize sizeHint() const override { return {24, 24}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString letter_;
};

// The field at the popup's foot: Enter chooses its trimmed text unless that is empty.
class SectionInputFooter : public QWidget {
    Q_OBJECT
  public:
    SectionInputFooter(std::function<void(const QString&)> choose, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QLineEdit* field_;
    std::function<void(const QString&)> choose_;
};

// Opens the popup at a point of the window of `context`; `onReady` receives its close action.
AsyncResult<std::optional<QString>> openSectionLabelPopup(QWidget* context, QPoint windowPos,
                                                          std::function<void(std::function<void()>)> onReady);

} // namespace cv
