#pragma once
// The arrangement check: a read-only report on how the song actually runs with its repeats,
// endings and jumps, as numbered runs of bars, and what in it contradicts the sheet. It changes
// nothing; every build checks the song anew.

#include "i18n/cv_strings.h"
#include "model/arrangement_check.h"
#include "platform/async_result.h"

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace cv {

class AppSettingsScope;

AsyncResult<Done> showArrangementCheckDialog(QWidget* context, AppSettingsScope& settings, SongPtr song);
// The picture of worked jump examples in the interface's language (the German one when that is missing).
AsyncResult<Done> showSprungzieleBild(QWidget* context, AppSettingsScope& settings);
// The resource of that picture for a language name ("de", "en", …).
QString sprungzieleBildPfad(const QString& language);
// The picture shown for the language: its own, else the German one.
QString sprungzieleBildFuer(const QString& language);

// WCAG contrast ratio of two colours (1..21).
double kontrast(const QColor& a, const QColor& b);
// White or the dark ink on a flow bar of this colour, whichever reads better; white on a tie.
QColor schriftAufBalken(const QColor& bar);
// The flow bar of a first pass in the accent colour, of a later pass paler.
QColor balkenGrund(bool seenBefore);

enum class ArrangementMarke { segno, coda, fine, toCoda };
struct ArrangementMarkAt {
    ArrangementMarke marke;
    int bar;
    bool operator==(const ArrangementMarkAt&) const = default;
};
QList<ArrangementMarkAt> markenIn(const Song& song, const ArrangementSegment& segment);

QString arrangementKopfSatz(const CvStrings& strings, const ArrangementReport& report);
QString arrangementGrundText(const CvStrings& strings, const ArrangementSegment& segment);
QString arrangementBereich(const CvStrings& strings, const ArrangementSegment& segment);

// The flow: one painted row per run, in playing order.
class ArrangementFlow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 26;
    static constexpr int kBarColumn = 190;

    ArrangementFlow(const CvStrings& strings, QString musicFamily, const ArrangementReport& report,
                    const Song& song, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    int rowCount() const { return static_cast<int>(segments_.size()); }
    // The length bar of a row, and the sign of its n-th mark with its tooltip.
    QRectF barRect(int row) const;
    QRectF markRect(int row, int mark) const;
    const QList<ArrangementMarkAt>& marks(int row) const { return marks_[row]; }
    int longest() const { return longest_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

  private:
    double markWidth(const ArrangementMarkAt& m) const;
    QString markSign(ArrangementMarke m) const;

    CvStrings strings_;
    QString musicFamily_;
    QList<ArrangementSegment> segments_;
    QList<QList<ArrangementMarkAt>> marks_;
    int longest_ = 0;
};

class ArrangementCheckDialog : public QWidget {
    Q_OBJECT
  public:
    ArrangementCheckDialog(AppSettingsScope& settings, SongPtr song, std::function<void()> close,
                           QWidget* parent = nullptr);
    const ArrangementReport& report() const { return report_; }
    ArrangementFlow* flow() const { return flow_; }

  private:
    void rebuild();
    // The content's parts, top to bottom.
    void addHeadings(QVBoxLayout* v, const CvStrings& strings);
    void addFlow(QVBoxLayout* v, const CvStrings& strings, const QString& musicFamily);
    void addIssues(QVBoxLayout* v, const CvStrings& strings);
    void addBottomRow(QVBoxLayout* v, const CvStrings& strings);

    AppSettingsScope& settings_;
    SongPtr song_;
    std::function<void()> close_;
    ArrangementReport report_;
    QWidget* content_ = nullptr;
    ArrangementFlow* flow_ = nullptr;
};

} // namespace cv
