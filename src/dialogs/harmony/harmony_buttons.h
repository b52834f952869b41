#pragma once
// The small buttons of the harmony analysis dialog: a boxed text button with an optional second
// text (chord candidates, fill, cancel, apply), and the round or boxed sign buttons (explain,
// listen, remove, help). Their looks are paint functions, so the bar rows, which paint every row
// themselves, draw exactly what the widgets draw.

#include "widgets/tap_tile.h"

#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace cv {

// The boxed text button; `second` stands right in the tertiary colour.
void paintHarmonyKnopf(QPainter& p, const QRectF& box, const QString& label,
                       const std::optional<QString>& second, bool marked, bool hovered);

enum class HarmonySign {
    explain, // "?" in a 14 px circle
    listen,  // "▶" in a 16 px circle
    remove,  // "×" in a 14 × 16 box
    help,    // "?" in a 16 px circle
};
QSize harmonySignSize(HarmonySign sign);
// `active`: hovered, or for explain also open.
void paintHarmonySign(QPainter& p, const QRectF& box, HarmonySign sign, bool active);

class HarmonyKnopf : public TapTile {
    Q_OBJECT
  public:
    HarmonyKnopf(QString label, std::function<void()> action, bool marked, std::optional<QString> second = {},
                 std::optional<int> width = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString label() const { return label_; }
    bool marked() const { return marked_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString label_;
    bool marked_;
    std::optional<QString> second_;
    std::optional<int> width_;
};

class HarmonySignButton : public TapTile {
    Q_OBJECT
  public:
    HarmonySignButton(HarmonySign sign, const QString& tooltip, std::function<void()> action,
                      bool open = false, QWidget* parent = nullptr);
    QSize sizeHint() const override { return harmonySignSize(sign_); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    HarmonySign sign_;
    bool open_;
};

} // namespace cv
