#pragma once
// The bar rows of the harmony analysis dialog, painted by one widget: a long song has hundreds of
// rows, and a click on a candidate must show its effect within a frame. Columns line up from row
// to row: label with listen button, current chord with remove button, candidate cells, hint.

#include "i18n/cv_strings.h"
#include "model/chord_guess.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

namespace cv {

// The measures of one build of the dialog.
struct HarmonyMasse {
    int columns = 1;
    double chordColumn = 52;
    double buttonWidth = 0;
    double hintWidth = 0;
    double dialogWidth = 600;
    bool operator==(const HarmonyMasse&) const = default;
};

// What one row shows.
struct HarmonyRowLook {
    int bar = 0;
    std::optional<QString> chord; // the current chord
    bool cleared = false;         // removed in this dialog: "empty"
    QList<ChordGuess> candidates; // in the order shown
    std::optional<QString> recommended;
    bool differs = false; // "harmonically better"
};

class HarmonyBarRows : public QWidget {
    Q_OBJECT
  public:
    struct Actions {
        std::function<void(int bar)> listen; // none: no listen buttons
        std::function<void(int bar)> remove;
        std::function<void(int bar, const QString& chord)> choose;
    };
    static constexpr int kRowHeight = 32;
    static constexpr int kLabelColumn = 84;
    static constexpr int kGap = 6;

    HarmonyBarRows(const CvStrings& strings, Actions actions, QWidget* parent = nullptr);

    void setRows(QList<HarmonyRowLook> rows, const HarmonyMasse& masse);
    const QList<HarmonyRowLook>& rows() const { return rows_; }
    const HarmonyMasse& masse() const { return masse_; }
    QSize sizeHint() const override;

    // Where the controls of row `row` lie, for the pointer and for tests; empty when absent.
    QRect listenRect(int row) const;
    QRect removeRect(int row) const;
    QRect candidateRect(int row, int column) const;
    QRect noFitRect(int row) const;
    QRect hintRect(int row) const;

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    bool event(QEvent* e) override;

  private:
    enum class Part { none, listen, remove, candidate, hint };
    struct Hit {
        int row = -1;
        Part part = Part::none;
        int column = -1;
        bool operator==(const Hit&) const = default;
    };
    Hit hitAt(QPoint pos) const;
    QRect cellRect(int row, int column) const;
    double candidatesLeft() const;

    CvStrings strings_;
    Actions actions_;
    QList<HarmonyRowLook> rows_;
    HarmonyMasse masse_;
    Hit hover_;
};

} // namespace cv
