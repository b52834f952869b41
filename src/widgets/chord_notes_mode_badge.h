#pragma once
// The note over the sheet while a tab's chord-notes mode is on: its bars are drawn without their own
// notes. Nothing shows while the mode is off. It follows the mode it is given and the language.

#include <QPointer>
#include <QWidget>

namespace cv {

class AppSettingsScope;
class ChordNotesMode;

class ChordNotesModeBadge : public QWidget {
    Q_OBJECT
  public:
    ChordNotesModeBadge(AppSettingsScope& settings, QWidget* parent = nullptr);
    // The mode of the active tab; the badge no longer follows the one before.
    void setMode(ChordNotesMode* mode);
    QString text() const { return text_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh();

    AppSettingsScope& settings_;
    QPointer<ChordNotesMode> mode_;
    QMetaObject::Connection listener_;
    QString text_;
};

} // namespace cv
