#pragma once
// The toolbar's framed group of tempo, metronome and count-in: the tempo edited in place, the
// metronome switch and the count-in list with a tick at the current choice. It holds no song data:
// the toolbar hands it what to show and what to run.

#include "widgets/popups.h"
#include "widgets/tap_tile.h"

#include <QWidget>
#include <functional>

class QLineEdit;

namespace cv {

class MetroTempoPart;
class MetroPart;
class MetroCountInPart;

class MetroGroup : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        int tempo = 120;
        std::function<void(int)> onTempo;
        bool metronomeOn = false;
        std::function<void()> onMetronome;
        QString countInLabel;
        QStringList countInChoices;
        std::function<void(const QString&)> onCountIn;
        QString tipTempo, tipMetro, tipCountIn;
    };

    explicit MetroGroup(QWidget* parent = nullptr);
    void setInputs(Inputs inputs);

    MetroTempoPart* tempoPart() const { return tempo_; }
    MetroPart* metronomePart() const { return metronome_; }
    MetroCountInPart* countInPart() const { return countIn_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    MetroTempoPart* tempo_;
    MetroPart* metronome_;
    MetroCountInPart* countIn_;
};

// One hoverable part of the group with the hand pointer; it keeps its clicks from the group.
class MetroPartBase : public TapTile {
    Q_OBJECT
  public:
    explicit MetroPartBase(QWidget* parent);

  protected:
    void paintHoverFill(QPainter& p, bool show) const;
    virtual void tapped() {}
};

// "♩=" and the tempo; a tap turns the number into a field. Return or a click elsewhere commits
// (clamped to 20 .. 400, a text that is no integer keeps the tempo), Escape puts the tempo back.
class MetroTempoPart : public MetroPartBase {
    Q_OBJECT
  public:
    explicit MetroTempoPart(QWidget* parent);
    void setTempo(int tempo);
    int tempo() const { return tempo_; }
    void setOnTempo(std::function<void(int)> onTempo) { onTempo_ = std::move(onTempo); }
    bool editing() const { return editing_; }
    // The field's text: what is typed while editing, else the tempo shown.
    QString text() const;
    QLineEdit* field() const { return field_; }
    void startEdit();
    void commit();
    void cancelEdit();
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void tapped() override;

  private:
    void endEdit(const QString& shown);

    int tempo_ = 120;
    bool editing_ = false;
    QString text_;
    QLineEdit* field_ = nullptr;
    std::function<void(int)> onTempo_;
};

class MetroPart : public MetroPartBase {
    Q_OBJECT
  public:
    explicit MetroPart(QWidget* parent);
    void setOn(bool on);
    bool isOn() const { return on_; }
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    QSize sizeHint() const override { return {20 + 14, 28}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void tapped() override;

  private:
    bool on_ = false;
    std::function<void()> onTap_;
};

class MetroCountInPart : public MetroPartBase {
    Q_OBJECT
  public:
    explicit MetroCountInPart(QWidget* parent);
    void setLabel(const QString& label);
    const QString& label() const { return label_; }
    void setChoices(const QStringList& choices) { choices_ = choices; }
    void setOnSelect(std::function<void(const QString&)> onSelect) { onSelect_ = std::move(onSelect); }
    // The list's rows: each choice, with a tick before the one that equals the label.
    static std::vector<CvMenuEntry<QString>> entries(const QString& label, const QStringList& choices);
    void open();
    void choose(const QString& value);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void tapped() override { open(); }

  private:
    QString label_;
    QStringList choices_;
    std::function<void(const QString&)> onSelect_;
};

} // namespace cv
