#include "dialogs/help/help_hit_list.h"

#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/text_paint.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace cv {

namespace {

constexpr int kListMargin = 8;      // above the first row and below the last
constexpr int kRowLeft = 12;        // a row's texts from its left edge
constexpr int kRowRight = 8;        // … and from its right edge
constexpr int kRowPadding = 5;      // above and below a row's texts
constexpr int kTextGap = 1;         // between title, path and snippet
constexpr int kOffscreenRows = 160; // pixels above and below the pane whose rows are made too
// A snippet is a whole paragraph; two lines of the pane hold far fewer characters than it may have.
constexpr int kMoreThanTwoLines = 240;
// Fewer characters than this always fit one line of a hit's text.
constexpr int kFirstMeasure = 80;

CvTextStyle hitTextStyle(bool italic) {
    return {.color = CvColors::textTertiary(), .size = 10, .lineHeight = 1.3, .italic = italic};
}

QFont labelFont(double px, bool italic) {
    QFont font = CvTextStyles::uiFont(px);
    font.setItalic(italic);
    return font;
}

void hitListColour(QWidget* w, const QColor& c) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, c);
    w->setPalette(palette);
}

// 1 when `text` fits one line of `width`, else 2: what the two-line layout of the row will take. The
// first characters are measured first, since they alone overflow the line in most paragraphs.
int linesOf(const QString& text, const QFontMetricsF& fm, int width) {
    const QString start = text.left(kFirstMeasure);
    if (fm.horizontalAdvance(start) > width) return 2;
    if (text.size() <= kFirstMeasure) return 1;
    return fm.horizontalAdvance(text.left(kMoreThanTwoLines)) > width ? 2 : 1;
}

int textHeight(const QFont& font, int lines) {
    const QString sample = lines == 1 ? QStringLiteral("X") : QStringLiteral("X\nX");
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, sample)
        .height();
}

} // namespace

// One row of the list: title, path and (for a text hit) the snippet; the selected topic's row tinted.
class HelpHitRow : public QWidget {
  public:
    explicit HelpHitRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("HelpTopicRow"));
        setCursor(Qt::PointingHandCursor);
        title_ = makeText(QStringLiteral("HelpTopicRowTitle"), 12, false, CvColors::text());
        path_ = makeText(QStringLiteral("HelpHitPath"), 10, false, CvColors::textTertiary());
        snippet_ = makeText(QStringLiteral("HelpHitSnippet"), 10, true, CvColors::textSecondary());
    }

    const HelpNode* node = nullptr;
    std::function<void(const HelpNode*)> onClick;

    // Texts already cut to the row's width; heights in pixels, 0 for no snippet.
    void set(const HelpSearchHit& hit, const QString& id, bool selected, int textWidth, const QString& title,
             const QString& path, int pathHeight, const QString& snippet, int snippetHeight,
             int titleHeight) {
        node = hit.node;
        selected_ = selected;
        setProperty("helpId", id);
        setProperty("helpPath", hit.node->path);
        setProperty("selected", selected);
        setProperty("titleHit", hit.titleHit);
        const int w = textWidth;
        int y = kRowPadding;
        title_->setText(title);
        title_->setGeometry(kRowLeft, y, w, titleHeight);
        y += titleHeight + kTextGap;
        path_->setText(path);
        path_->setGeometry(kRowLeft, y, w, pathHeight);
        y += pathHeight + kTextGap;
        snippet_->setVisible(snippetHeight > 0);
        snippet_->setText(snippet);
        snippet_->setGeometry(kRowLeft, y, w, snippetHeight);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!selected_) return;
        QPainter p(this);
        p.fillRect(rect(), CvColors::accentLight());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick && node) {
            // The click may fill this very row with another hit.
            const auto action = onClick;
            action(node);
        }
    }

  private:
    QLabel* makeText(const QString& name, double px, bool italic, const QColor& c) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setFont(labelFont(px, italic));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
        hitListColour(label, c);
        return label;
    }

    bool selected_ = false;
    QLabel* title_ = nullptr;
    QLabel* path_ = nullptr;
    QLabel* snippet_ = nullptr;
};

HelpHitList::HelpHitList(int rowWidth, std::function<void(const HelpNode*)> onClick, QWidget* parent)
    : QWidget(parent), textWidth_(std::max(1, rowWidth - kRowLeft - kRowRight)), onClick_(std::move(onClick)),
      titleMetrics_(labelFont(12, false)), plainMetrics_(hitTextStyle(false).font()),
      italicMetrics_(hitTextStyle(true).font()) {
    setObjectName(QStringLiteral("HelpBrowserHits"));
    none_ = new QLabel(QStringLiteral("Nichts gefunden"), this);
    none_->setObjectName(QStringLiteral("HelpNothingFound"));
    none_->setFont(CvTextStyles::uiFont(12));
    none_->setTextFormat(Qt::PlainText);
    hitListColour(none_, CvColors::textTertiary());
    none_->hide();
    measureFonts();
}

void HelpHitList::measureFonts() {
    heights_.title = textHeight(labelFont(12, false), 1);
    for (int lines = 1; lines <= 2; ++lines) {
        heights_.small[lines] = textHeight(labelFont(10, false), lines);
        heights_.italic[lines] = textHeight(labelFont(10, true), lines);
    }
}

int HelpHitList::pathLines(const QString& path) {
    auto it = pathLineCounts_.find(path);
    if (it == pathLineCounts_.end())
        it = pathLineCounts_.insert(path, linesOf(path, plainMetrics_, textWidth_));
    return *it;
}

const QString& HelpHitList::shownSnippet(const QString& snippet) {
    auto it = shownSnippets_.find(snippet);
    if (it == shownSnippets_.end()) it = shownSnippets_.insert(snippet, helpShownText(snippet));
    return *it;
}

int HelpHitList::snippetLines(const QString& shown) {
    auto it = snippetLineCounts_.find(shown);
    if (it == snippetLineCounts_.end())
        it = snippetLineCounts_.insert(shown, linesOf(shown, italicMetrics_, textWidth_));
    return *it;
}

const QString& HelpHitList::idOf(const HelpNode* node) {
    auto it = ids_.find(node);
    if (it == ids_.end()) it = ids_.insert(node, node->id());
    return *it;
}

int HelpHitList::rowHeight(const HelpSearchHit& hit) {
    const int path = pathLines(hit.node->path);
    const int snippet = hit.titleHit ? 0 : snippetLines(shownSnippet(hit.snippet));
    pathLines_.push_back(path);
    snippetLines_.push_back(snippet);
    int h = kRowPadding + heights_.title + kTextGap + heights_.small[path] + kRowPadding;
    if (snippet > 0) h += kTextGap + heights_.italic[snippet];
    return h;
}

void HelpHitList::setHits(std::vector<HelpSearchHit> hits, const HelpNode* selected) {
    hits_ = std::move(hits);
    selected_ = selected;
    tops_.clear();
    pathLines_.clear();
    snippetLines_.clear();
    int y = kListMargin;
    for (const HelpSearchHit& hit : hits_) {
        tops_.push_back(y);
        y += rowHeight(hit);
    }
    tops_.push_back(y);
    // Every row shown is filled anew; the rows stay shown where the new list has a row too.
    for (HelpHitRow* row : std::as_const(shown_))
        free_.push_back(row);
    shown_.clear();
    none_->setVisible(hits_.empty());
    const int total = hits_.empty() ? 16 + none_->sizeHint().height() + 16 : y + kListMargin;
    setMinimumHeight(total);
    updateGeometry();
    // The scroll area takes the new height at once, so the scroll range and the rows agree.
    resize(width(), std::max(total, parentWidget() ? parentWidget()->height() : 0));
    place();
}

QRect HelpHitList::rowRect(int index) const {
    if (index < 0 || index + 1 >= static_cast<int>(tops_.size())) return {};
    return QRect(0, tops_[index], width(), tops_[index + 1] - tops_[index]);
}

QList<QWidget*> HelpHitList::shownRows() const {
    QList<int> indices = shown_.keys();
    std::sort(indices.begin(), indices.end());
    QList<QWidget*> out;
    for (int i : indices)
        out << shown_.value(i);
    return out;
}

QSize HelpHitList::sizeHint() const {
    return {0, minimumHeight()};
}

QSize HelpHitList::minimumSizeHint() const {
    return {0, minimumHeight()};
}

void HelpHitList::moveEvent(QMoveEvent*) {
    // The scroll area scrolls by moving the list.
    place();
}

void HelpHitList::resizeEvent(QResizeEvent*) {
    none_->setGeometry(16, 16, std::max(0, width() - 32), none_->sizeHint().height());
    for (HelpHitRow* row : std::as_const(shown_)) {
        row->hide();
        free_.push_back(row);
    }
    shown_.clear();
    place();
}

bool HelpHitList::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = parentWidget();
        if (watched_) watched_->installEventFilter(this);
    }
    return QWidget::event(e);
}

bool HelpHitList::eventFilter(QObject* watched, QEvent* e) {
    // The pane grew or shrank without the list changing its size.
    if (watched == watched_ && e->type() == QEvent::Resize) place();
    return false;
}

const QString& HelpHitList::laidOut(const QString& text, bool italic) {
    QHash<QString, QString>& cache = italic ? laidOutItalic_ : laidOutPlain_;
    auto it = cache.find(text);
    if (it == cache.end()) {
        const QString cut = layoutText(text.left(kMoreThanTwoLines), hitTextStyle(italic), textWidth_, 2)
                                .lines.join(QLatin1Char('\n'));
        it = cache.insert(text, cut);
    }
    return *it;
}

void HelpHitList::fill(HelpHitRow* row, int index) {
    const HelpSearchHit& hit = hits_[index];
    const QRect box = rowRect(index);
    row->setGeometry(box);
    const int snippetCount = snippetLines_[index];
    row->set(hit, idOf(hit.node), hit.node == selected_, textWidth_,
             titleMetrics_.elidedText(hit.node->title, Qt::ElideRight, textWidth_),
             laidOut(hit.node->path, false), heights_.small[pathLines_[index]],
             snippetCount > 0 ? laidOut(shownSnippet(hit.snippet), true) : QString(),
             snippetCount > 0 ? heights_.italic[snippetCount] : 0, heights_.title);
}

void HelpHitList::place() {
    if (hits_.empty()) {
        for (HelpHitRow* row : free_)
            if (!row->isHidden()) row->hide();
        return;
    }
    const int viewTop = -y();
    const int viewHeight = parentWidget() ? parentWidget()->height() : height();
    const int from = viewTop - kOffscreenRows;
    const int to = viewTop + viewHeight + kOffscreenRows;
    const int count = hitCount();
    // The first row that ends below `from`, then every row that starts above `to`.
    const auto first = std::upper_bound(tops_.begin() + 1, tops_.end(), from) - tops_.begin() - 1;
    int last = static_cast<int>(first);
    while (last < count && tops_[last] < to)
        ++last;
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it.key() < first || it.key() >= last) {
            it.value()->hide();
            free_.push_back(it.value());
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int i = static_cast<int>(first); i < last; ++i) {
        if (shown_.contains(i)) continue;
        HelpHitRow* row = nullptr;
        if (!free_.empty()) {
            row = free_.back();
            free_.pop_back();
        } else {
            row = new HelpHitRow(this);
            row->onClick = onClick_;
        }
        fill(row, i);
        row->show();
        shown_.insert(i, row);
    }
    for (HelpHitRow* row : free_)
        if (!row->isHidden()) row->hide();
}

} // namespace cv
