#pragma once
// The hit list of the help browser's search. A search may find every topic of the outline, yet the
// pane shows a dozen rows: only the rows near what the pane shows are widgets, taken from a pool and
// filled anew as the list scrolls or the hits change; the other rows are only their heights, found
// with one width measure per text instead of laying the text out.

#include "dialogs/help/model/help_outline.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace cv {

class HelpHitRow;

class HelpHitList : public QWidget {
    Q_OBJECT
  public:
    // `rowWidth`: a row's width while the pane's scroll bar shows; the texts are laid out for it
    // whether the bar shows or not, so it coming or going changes no row.
    HelpHitList(int rowWidth, std::function<void(const HelpNode*)> onClick, QWidget* parent = nullptr);

    // Shows `hits` (none: the "nothing found" text); `selected` is tinted.
    void setHits(std::vector<HelpSearchHit> hits, const HelpNode* selected);
    int hitCount() const { return static_cast<int>(hits_.size()); }
    // The rows that are widgets now, in order from the top.
    QList<QWidget*> shownRows() const;
    // Where hit `index` lies in the list.
    QRect rowRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

  private:
    struct TextHeights {
        int title = 0;
        int small[3] = {0, 0, 0};  // path, by number of lines
        int italic[3] = {0, 0, 0}; // snippet, by number of lines
    };
    void measureFonts();
    int rowHeight(const HelpSearchHit& hit);
    void place();
    void fill(HelpHitRow* row, int index);
    const QString& laidOut(const QString& text, bool italic);
    // What a hit's texts take, worked out once per text: a keystroke finds mostly the hits of the last.
    int pathLines(const QString& path);
    const QString& shownSnippet(const QString& snippet);
    int snippetLines(const QString& shown);
    const QString& idOf(const HelpNode* node);

    int textWidth_;
    std::function<void(const HelpNode*)> onClick_;
    std::vector<HelpSearchHit> hits_;
    const HelpNode* selected_ = nullptr;
    std::vector<int> tops_; // each row's top, then the end of the last row
    std::vector<int> pathLines_;
    std::vector<int> snippetLines_;
    TextHeights heights_;
    QFontMetrics titleMetrics_;
    QFontMetricsF plainMetrics_;  // of the path's two-line layout
    QFontMetricsF italicMetrics_; // of the snippet's
    QLabel* none_ = nullptr;
    QObject* watched_ = nullptr;
    // Rows on screen by hit index, and rows free for reuse.
    QHash<int, HelpHitRow*> shown_;
    std::vector<HelpHitRow*> free_;
    // Texts cut to two lines, by text; an outline has a few hundred paragraphs at most.
    QHash<QString, QString> laidOutPlain_;
    QHash<QString, QString> laidOutItalic_;
    QHash<QString, int> pathLineCounts_;
    QHash<QString, int> snippetLineCounts_;
    QHash<QString, QString> shownSnippets_;
    QHash<const HelpNode*, QString> ids_;
};

} // namespace cv
