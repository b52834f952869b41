/*
 * Shows how a song runs through its repeats and jumps. checkArrangement() yields a report; the
 * dialog turns its segments into a painted ArrangementFlow and its issues into a list, with a
 * headline counting them above. The free functions before the widgets choose texts, marks and bar
 * colours and keep no state. rebuild() makes the whole content again from the settings and the
 * song, so nothing in it may be held across a rebuild. A link opens a second layer with a help
 * picture. Bars are counted from 0 in the data and from 1 in the texts.
 */
#include "dialogs/harmony/arrangement_check_dialog.h"

#include "dialogs/dialog_frame.h"
#include "settings/app_settings_scope.h"
#include "sheet/engrave/glyph_metrics.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"
#include "widgets/tap_tile.h"
#include "widgets/text_paint.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace cv {

namespace {

constexpr int kDialogWidth = 660;
// What the flow and the findings keep when the window cuts the dialog.
constexpr int kArrangementScrollMinHeight = 60;
// The dark alternative to white for text on a bar; schriftAufBalken() chooses between the two.
const QColor kDarkInk(0xFF1B2330);

// Turns an sRGB channel in 0..1 into linear light, as the WCAG luminance formula asks: a straight
// line near black, a power curve above it. Half intensity comes out dark: 0.5 gives (0.555 /
// 1.055)^2.4, about 0.214.
double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance. The three weights add up to 1, so black gives 0 and white gives 1, the range
// kontrast() counts on.
double luminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// "Jump examples": accent text, underlined while the pointer is over it.
class ExamplesLink : public TapTile {
  public:
    ExamplesLink(QString label, std::function<void()> action, QWidget* parent)
        : TapTile(std::move(action), parent), label_(std::move(label)) {
        setObjectName(QStringLiteral("ArrangementExamplesLink"));
        // The local variable hides the method of the same name, so the call needs this->. The
        // method in turn hides QWidget::style() in this class.
        const CvTextStyle style = this->style();
        // Rounded up and given 2 spare pixels, because the widget never resizes and a text
        // measured in fractions would otherwise be cut at its edge.
        setFixedSize(static_cast<int>(std::ceil(textWidth(label_, style))) + 2,
                     static_cast<int>(std::ceil(style.lineBox())) + 2);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = style().font();
        // The size was measured without the underline. That holds, since underlining does not
        // change the width of the text.
        f.setUnderline(hovered());
        p.setFont(f);
        p.setPen(CvColors::accent());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, label_);
    }

  private:
    CvTextStyle style() const { return {.color = CvColors::accent(), .size = 11}; }
    QString label_;
};

// One finding: a dot of its severity, its bar, its text.
QWidget* befundZeile(const CvStrings& strings, const ArrangementIssue& issue, QWidget* parent) {
    // Builds the row from three columns: the dot, a bar column of fixed width and the text, which
    // takes the rest and wraps. The row belongs to `parent`, its parts to the row.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("ArrangementIssue"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // The dot stands beside the first line of the text.
    auto* dotPlace = new QWidget(row);
    // The place is as high as about one line and the dot sits in it from y 6 to 12. As the place
    // is aligned to the top, the dot stays there when the text wraps to several lines.
    dotPlace->setFixedSize(6, 16);
    auto* dot = new QWidget(dotPlace);
    dot->move(0, 6);
    dot->setFixedSize(6, 6);
    const QColor color =
        issue.severity == ArrangementSeverity::fehler ? CvColors::danger() : CvColors::closeDot();
    // A radius of 3 on a 6-pixel square makes the circle. The colour is written with its alpha,
    // which the plain #RRGGBB name would drop.
    dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 3px;").arg(color.name(QColor::HexArgb)));
    dot->setObjectName(issue.severity == ArrangementSeverity::fehler ? QStringLiteral("ArrangementErrorDot")
                                                                     : QStringLiteral("ArrangementNoteDot"));
    h->addWidget(dotPlace, 0, Qt::AlignTop);
    // A finding without a bar still gets its label, empty but 74 wide, so the texts of all rows
    // begin at the same x.
    QLabel* bar = dialogTextLabel(issue.bar ? strings.harmonyBar(*issue.bar + 1) : QString(),
                                  {.color = CvColors::textSecondary(), .size = 11}, row, false);
    bar->setFixedWidth(74);
    bar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bar->setObjectName(QStringLiteral("ArrangementIssueBar"));
    h->addWidget(bar, 0, Qt::AlignTop);
    // The text depends on the kind of issue and on how many bars it relates to; the bars
    // themselves are not listed.
    QLabel* text =
        dialogTextLabel(strings.arrangementIssueText(issue.kind, static_cast<int>(issue.relatedBars.size())),
                        {.color = CvColors::text(), .size = 11}, row);
    text->setObjectName(QStringLiteral("ArrangementIssueText"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    h->addWidget(text, 1);
    return row;
}

// As tall as its content until the dialog's height is capped by the window.

} // namespace

// Larger luminance over smaller, so the order of the arguments does not matter. The 0.05 keeps the
// divisor above zero for black: white on black is 1.05 / 0.05 = 21, and equal colours give 1.
double kontrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// With this ink, white wins up to a bar luminance of about 0.21, which is roughly a middle grey;
// lighter bars get the ink.
QColor schriftAufBalken(const QColor& bar) {
    const QColor white(0xFFFFFFFF);
    return kontrast(bar, white) >= kontrast(bar, kDarkInk) ? white : kDarkInk;
}

// The paler colour is mixed here, 45 % accent over the panel's background, instead of being drawn
// half transparent. The result is opaque, so schriftAufBalken() measures the colour that is really
// seen. An accent channel of 0.2 over a panel channel of 1.0 gives 0.09 + 0.55 = 0.64.
QColor balkenGrund(bool seenBefore) {
    const QColor accent = CvColors::accent();
    if (!seenBefore) return accent;
    const QColor under = CvColors::panelBg();
    const double a = 0.45;
    return QColor::fromRgbF(accent.redF() * a + under.redF() * (1 - a),
                            accent.greenF() * a + under.greenF() * (1 - a),
                            accent.blueF() * a + under.blueF() * (1 - a));
}

// Collects the marks in bar order and, within one bar, in the order segno, coda, fine, to coda.
// The flow draws them in this order. Of the jump instructions only toCoda is listed.
QList<ArrangementMarkAt> markenIn(const Song& song, const ArrangementSegment& segment) {
    QList<ArrangementMarkAt> marks;
    for (int b = segment.firstBar; b <= segment.lastBar; ++b) {
        // A segment may name bars the song does not have; they are passed over instead of being
        // read out of range.
        if (b < 0 || b >= song.bars.size()) continue;
        const Bar& bar = *song.bars[b];
        if (bar.segnoMarker) marks << ArrangementMarkAt{ArrangementMarke::segno, b};
        if (bar.codaMarker) marks << ArrangementMarkAt{ArrangementMarke::coda, b};
        if (bar.fineMarker) marks << ArrangementMarkAt{ArrangementMarke::fine, b};
        if (bar.jumpInstruction == JumpInstruction::toCoda)
            marks << ArrangementMarkAt{ArrangementMarke::toCoda, b};
    }
    return marks;
}

// Without issues the sentence gives the number of played bars. Otherwise it gives errors and
// notes, where everything that is not an error counts as a note: 5 issues with 2 errors give (2,
// 3).
QString arrangementKopfSatz(const CvStrings& strings, const ArrangementReport& report) {
    if (report.issues.isEmpty()) return strings.arrangementAllGood(report.gespielteTakte());
    int errors = 0;
    for (const ArrangementIssue& i : report.issues)
        errors += i.severity == ArrangementSeverity::fehler ? 1 : 0;
    return strings.arrangementSummary(errors, static_cast<int>(report.issues.size()) - errors);
}

// Says why the run starts where it does. The switch has no default, so an added link kind can draw
// a compiler warning; a value outside the enum gives an empty text.
QString arrangementGrundText(const CvStrings& strings, const ArrangementSegment& segment) {
    switch (segment.link) {
    case ArrangementLink::anfang:
        return strings.arrangementLinkStart();
    case ArrangementLink::wiederholung:
        return strings.arrangementLinkRepeat();
    case ArrangementLink::daCapo:
        return strings.arrangementLinkDaCapo();
    case ArrangementLink::dalSegno:
        return strings.arrangementLinkDalSegno();
    case ArrangementLink::zurCoda:
        return strings.arrangementLinkToCoda();
    case ArrangementLink::uebersprungen:
        // Only the first and last skipped bar are read, so the list must be in ascending order and
        // a gap within it would not show. An empty list gets the general wording, [4] reads as bar
        // 5, and [4, 5, 6] as bars 5 to 7.
        if (segment.skippedBars.isEmpty()) return strings.arrangementLinkSkipped();
        if (segment.skippedBars.first() == segment.skippedBars.last())
            return strings.arrangementSkippedBar(segment.skippedBars.first() + 1);
        return strings.arrangementSkippedBars(segment.skippedBars.first() + 1,
                                              segment.skippedBars.last() + 1);
    }
    return {};
}

QString arrangementBereich(const CvStrings& strings, const ArrangementSegment& segment) {
    // A run of one bar is named as that bar, not as a range from it to itself.
    if (segment.firstBar == segment.lastBar) return strings.harmonyBar(segment.firstBar + 1);
    return strings.arrangementBarsRange(segment.firstBar + 1, segment.lastBar + 1);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The columns of a flow row, from the left: row number, reason, length bar, range, marks. Painting
// and hit testing both derive their positions from these widths.
constexpr double kNumberColumn = 18;
constexpr double kReasonColumn = 132;
constexpr double kRangeColumn = 88;

double barLeft() {
    return kNumberColumn + kReasonColumn;
}
// The marks begin at 18 + 132 + 190 + 10 + 88 + 12 = 450. Of the 612 pixels in sizeHint() that
// leaves 162 for them.
double marksLeft() {
    return barLeft() + ArrangementFlow::kBarColumn + 10 + kRangeColumn + 12;
}

// Used both to measure the number in markWidth() and to paint it, so the two cannot drift apart.
CvTextStyle markNumberStyle() {
    return {.color = CvColors::textTertiary(), .size = 9};
}

} // namespace

// Keeps its own copies of the strings and the segments: the dialog's strings live only during
// rebuild(), and its report is replaced while an old flow may still await deletion. The song is
// read only here, to collect the marks.
ArrangementFlow::ArrangementFlow(const CvStrings& strings, QString musicFamily,
                                 const ArrangementReport& report, const Song& song, QWidget* parent)
    : QWidget(parent), strings_(strings), musicFamily_(std::move(musicFamily)), segments_(report.segments) {
    setObjectName(QStringLiteral("ArrangementFlow"));
    for (const ArrangementSegment& s : segments_) {
        // The longest run sets the scale of the bars, so it must be known before barRect() is
        // asked for anything. A run from 3 to 6 counts 4 bars, both ends included.
        longest_ = std::max(longest_, s.lastBar - s.firstBar + 1);
        marks_ << markenIn(song, s);
    }
    setMouseTracking(true);
    setFixedHeight(static_cast<int>(segments_.size()) * kRowHeight);
}

QSize ArrangementFlow::sizeHint() const {
    // The dialog's width less its left and right margins of 24 each: 660 - 48 = 612.
    return {kDialogWidth - 48, static_cast<int>(segments_.size()) * kRowHeight};
}

QRectF ArrangementFlow::barRect(int row) const {
    const ArrangementSegment& s = segments_[row];
    // Guards the division when no segment has a positive length; such a bar takes the full width.
    const double fraction = longest_ == 0 ? 1.0 : double(s.lastBar - s.firstBar + 1) / longest_;
    const double w = std::clamp(fraction * kBarColumn, 14.0, double(kBarColumn));
    return {barLeft(), row * kRowHeight + (kRowHeight - 20) / 2.0, w, 20};
}

// Segno and coda are single glyphs, which need the music font that signStyle() picks for them; the
// other two are words in the normal font. Measuring and painting must therefore use sign and style
// of the same mark.
QString ArrangementFlow::markSign(ArrangementMarke m) const {
    switch (m) {
    case ArrangementMarke::segno:
        return QString(QChar(0xE047));
    case ArrangementMarke::coda:
        return QString(QChar(0xE048));
    case ArrangementMarke::fine:
        return QStringLiteral("Fine");
    case ArrangementMarke::toCoda:
        return QStringLiteral("To Coda");
    }
    return {};
}

namespace {

CvTextStyle signStyle(ArrangementMarke m, const QString& musicFamily) {
    if (m == ArrangementMarke::segno || m == ArrangementMarke::coda)
        return {.color = CvColors::text(), .size = 13, .families = {musicFamily}};
    return {.color = CvColors::text(), .size = 10};
}

} // namespace

// Sign, a gap of 2 and the bar number. paintEvent() sets the number after the same gap; a change
// here must be made there too.
double ArrangementFlow::markWidth(const ArrangementMarkAt& m) const {
    return textWidth(markSign(m.marke), signStyle(m.marke, musicFamily_)) + 2 +
           textWidth(QString::number(m.bar + 1), markNumberStyle());
}

// Walks over the marks before this one, each taking 8 in front, its width and 10 behind. With
// widths of 20 the first starts at 458 and the second at 450 + 38 + 8 = 496. The box is as high as
// the row, so the tooltip answers above and below the sign as well. `mark` must be a valid index
// in that row.
QRectF ArrangementFlow::markRect(int row, int mark) const {
    double x = marksLeft();
    const QList<ArrangementMarkAt>& marks = marks_[row];
    for (int i = 0; i < mark; ++i)
        x += 8 + markWidth(marks[i]) + 10;
    return {x + 8, double(row * kRowHeight), markWidth(marks[mark]), double(kRowHeight)};
}

// Paints each row column by column. The painter's font and pen carry over from one step to the
// next, so every text sets its own first.
void ArrangementFlow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int row = 0; row < segments_.size(); ++row) {
        const ArrangementSegment& s = segments_[row];
        const double top = row * kRowHeight;
        p.setFont(CvTextStyle{.size = 10}.font());
        p.setPen(CvColors::textTertiary());
        p.drawText(QRectF(0, top, kNumberColumn, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(row + 1));
        p.setPen(s.link == ArrangementLink::anfang ? CvColors::textTertiary() : CvColors::textSecondary());
        // Taken after setFont(), so it measures the font the reason is drawn in. The text is cut
        // to 4 pixels less than its column, which keeps it clear of the bar.
        const QFontMetricsF fm10(p.font());
        p.drawText(QRectF(kNumberColumn, top, kReasonColumn, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   fm10.elidedText(arrangementGrundText(strings_, s), Qt::ElideRight, kReasonColumn - 4));

        const QRectF bar = barRect(row);
        const QColor fill = balkenGrund(s.seenBefore);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bar, 3, 3);
        // The labels are centred in the bar with 4 pixels free on each side and elided beyond
        // that; in the shortest bar, 14 wide, only 6 pixels remain.
        if (!s.labels.isEmpty()) {
            const CvTextStyle label{.color = schriftAufBalken(fill), .size = 10, .weight = QFont::DemiBold};
            p.setFont(label.font());
            p.setPen(label.color);
            const QFontMetricsF fm(label.font());
            const QRectF inner = bar.adjusted(4, 0, -4, 0);
            p.drawText(inner, Qt::AlignCenter,
                       fm.elidedText(s.labels.join(QStringLiteral(" · ")), Qt::ElideRight, inner.width()));
        }

        const CvTextStyle range{.color = CvColors::text(), .size = 11};
        p.setFont(range.font());
        // Needed even after a bar without labels: the bar was drawn with no pen, and text drawn
        // that way would not show.
        p.setPen(range.color);
        p.drawText(QRectF(barLeft() + kBarColumn + 10, top, kRangeColumn, kRowHeight),
                   Qt::AlignRight | Qt::AlignVCenter, arrangementBereich(strings_, s));

        for (int m = 0; m < marks_[row].size(); ++m) {
            const ArrangementMarkAt& mark = marks_[row][m];
            const QRectF box = markRect(row, m);
            const CvTextStyle sign = signStyle(mark.marke, musicFamily_);
            // Measured apart from the box, because the number starts where the sign ends.
            const double signWidth = textWidth(markSign(mark.marke), sign);
            p.setFont(sign.font());
            p.setPen(sign.color);
            p.drawText(QRectF(box.left(), top, signWidth + 1, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       markSign(mark.marke));
            p.setFont(markNumberStyle().font());
            p.setPen(markNumberStyle().color);
            p.drawText(QRectF(box.left() + signWidth + 2, top, box.width(), kRowHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::number(mark.bar + 1));
        }
    }
}

// The marks are painted, not widgets, so they have no tooltips of their own. The row follows from
// the height, y = 60 giving row 2, and markRect() then finds the mark under the pointer, using the
// same boxes as the painting.
bool ArrangementFlow::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int row = help->pos().y() / kRowHeight;
        if (row >= 0 && row < marks_.size()) {
            for (int m = 0; m < marks_[row].size(); ++m) {
                if (markRect(row, m).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), strings_.harmonyBar(marks_[row][m].bar + 1), this);
                    return true;
                }
            }
        }
        // Away from the marks a tip still showing is taken down. The event counts as handled but
        // is ignored, so the base class shows nothing in its place.
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

// ---------------------------------------------------------------------------------------------

ArrangementCheckDialog::ArrangementCheckDialog(AppSettingsScope& settings, SongPtr song,
                                               std::function<void()> close, QWidget* parent)
    : QWidget(parent), settings_(settings), song_(std::move(song)), close_(std::move(close)) {
    setObjectName(QStringLiteral("ArrangementCheckDialog"));
    setFixedWidth(kDialogWidth);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    rebuild();
}

// Hands itself to the settings scope as a callback, so it has to work on a dialog that is already
// filled. The report comes before the parts, because all of them read it.
void ArrangementCheckDialog::rebuild() {
    const AppSettings& s = settings_.of(this, [this] { rebuild(); });
    const CvStrings strings(s.language);
    report_ = checkArrangement(*song_);
    if (content_) {
        // The old content vanishes and leaves the layout at once but is deleted only when control
        // is back in the event loop. A control in it that is still handling an event thus stays
        // valid until it is done.
        content_->hide();
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* v = new QVBoxLayout(content_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);

    addHeadings(v, strings);
    addFlow(v, strings, musicFontFamily(s.noteStyle));
    // A song without findings has no list and no label for one; the headline already says that all
    // is good.
    if (!report_.issues.isEmpty()) addIssues(v, strings);
    addBottomRow(v, strings);
    layout()->addWidget(content_);
}

// The title, the headline and the flow's label and hint.
void ArrangementCheckDialog::addHeadings(QVBoxLayout* v, const CvStrings& strings) {
    QLabel* title =
        dialogTextLabel(strings.arrangementTitle(),
                        {.color = CvColors::text(), .size = 15, .weight = QFont::DemiBold}, content_, false);
    title->setObjectName(QStringLiteral("ArrangementTitle"));
    v->addWidget(title);
    QLabel* head = dialogTextLabel(arrangementKopfSatz(strings, report_),
                                   {.color = CvColors::text(), .size = 12}, content_);
    head->setObjectName(QStringLiteral("ArrangementHeadline"));
    v->addWidget(head);
    v->addSpacing(4);
    v->addWidget(dialogTextLabel(strings.arrangementFlowLabel(),
                                 {.color = CvColors::textSecondary(), .size = 11, .weight = QFont::DemiBold},
                                 content_));
    QLabel* hint = dialogTextLabel(strings.arrangementFlowHint(report_.gespielteTakte()),
                                   {.color = CvColors::textTertiary(), .size = 10}, content_);
    hint->setObjectName(QStringLiteral("ArrangementFlowHint"));
    v->addWidget(hint);
}

void ArrangementCheckDialog::addFlow(QVBoxLayout* v, const CvStrings& strings, const QString& musicFamily) {
    // Reset first: the old flow goes with the old content, and without segments no new one is
    // made. flow() then returns null instead of a pointer to a deleted widget.
    flow_ = nullptr;
    if (report_.segments.isEmpty()) {
        QLabel* empty = dialogTextLabel(strings.arrangementFlowEmpty(),
                                        {.color = CvColors::textSecondary(), .size = 11}, content_);
        empty->setObjectName(QStringLiteral("ArrangementFlowEmpty"));
        v->addWidget(empty);
    } else {
        // Made without a parent; setContent() passes it to the scroll area, which owns it from
        // then on.
        flow_ = new ArrangementFlow(strings, musicFamily, report_, *song_);
        // A flow taller than the window scrolls, so the findings and Close stay reachable.
        auto* flowScroll = new DialogScrollArea(content_, kArrangementScrollMinHeight);
        flowScroll->setObjectName(QStringLiteral("ArrangementFlowScroll"));
        flowScroll->setContent(flow_);
        // The flow and the findings are the only parts with a stretch, 1 each, so they share the
        // room that is left and both give way when the window is low.
        v->addWidget(flowScroll, 1);
    }
}

void ArrangementCheckDialog::addIssues(QVBoxLayout* v, const CvStrings& strings) {
    v->addSpacing(4);
    QLabel* label = dialogTextLabel(
        strings.arrangementIssuesLabel(),
        {.color = CvColors::textSecondary(), .size = 11, .weight = QFont::DemiBold}, content_);
    label->setObjectName(QStringLiteral("ArrangementIssuesLabel"));
    v->addWidget(label);
    // Parentless for the same reason as the flow: the scroll area takes it over in setContent(),
    // after its rows are in.
    auto* list = new QWidget;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(2);
    for (const ArrangementIssue& issue : report_.issues)
        lv->addWidget(befundZeile(strings, issue, list));
    auto* scroll = new DialogScrollArea(content_, kArrangementScrollMinHeight);
    scroll->setObjectName(QStringLiteral("ArrangementIssues"));
    scroll->setContent(list);
    v->addWidget(scroll, 1);
}

// The link to the jump examples and Close.
void ArrangementCheckDialog::addBottomRow(QVBoxLayout* v, const CvStrings& strings) {
    v->addSpacing(4);
    auto* bottom = new QHBoxLayout;
    // The link checks that the dialog still exists before using it as the context of the picture
    // and reading its settings.
    QPointer<ArrangementCheckDialog> self(this);
    bottom->addWidget(new ExamplesLink(
        strings.arrangementExamplesLink(),
        [self] {
            if (self) showSprungzieleBild(self, self->settings_);
        },
        content_));
    bottom->addStretch(1);
    auto* close = new CvDialogButton(
        strings.reverbClose(), [this] { close_(); }, false, content_);
    close->setObjectName(QStringLiteral("ArrangementClose"));
    bottom->addWidget(close);
    v->addLayout(bottom);
}

// The result says only that the layer has closed, whether by its button or by being dismissed; the
// bool of the modal carries no meaning. Without a song nothing opens and the result is complete at
// once, so callers need no case of their own. With a context the height is capped: a window 600
// high allows 568. `settings` is captured by reference and must live as long as the layer.
AsyncResult<Done> showArrangementCheckDialog(QWidget* context, AppSettingsScope& settings, SongPtr song) {
    AsyncCompleter<Done> closed;
    if (!song) {
        closed.complete(Done{});
        return closed.result();
    }
    ModalOptions options;
    options.name = QStringLiteral("ArrangementCheckLayer");
    showModal<bool>(
        context,
        [&settings, song, context](const ModalReply<bool>& reply) -> QWidget* {
            auto* dialog = new ArrangementCheckDialog(settings, song, [reply] { reply.answer(true); });
            // Never taller than the window: the findings scroll instead.
            if (context && context->window()) dialog->setMaximumHeight(context->window()->height() - 32);
            return dialog;
        },
        std::move(options))
        .then([closed](const std::optional<bool>&) mutable { closed.complete(Done{}); });
    return closed.result();
}

// ---------------------------------------------------------------------------------------------

QString sprungzieleBildPfad(const QString& language) {
    return QStringLiteral(":/images/help/sprungziele-") + language + QStringLiteral(".png");
}

// Loads the picture to find out whether it can be shown, so an unreadable one falls back as a
// missing one does. The German path is returned unchecked; showSprungzieleBild() tests the picture
// it finally loads.
QString sprungzieleBildFuer(const QString& language) {
    const QString own = sprungzieleBildPfad(language);
    return QPixmap(own).isNull() ? sprungzieleBildPfad(QStringLiteral("de")) : own;
}

namespace {

// The picture on the sheet's paper, scrolling, with its close button in the corner.
class SprungzieleBild : public QWidget {
  public:
    SprungzieleBild(const QPixmap& picture, const QString& closeTip, std::function<void()> close, QSize size)
        : close_(std::move(close)) {
        setObjectName(QStringLiteral("SprungzieleBild"));
        // Must come before the children are placed, as rect() and width() below read this size.
        setFixedSize(size);
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // One pixel in on each side, so the border drawn by paintEvent() is not covered.
        scroll->setGeometry(rect().adjusted(1, 1, -1, -1));
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidgetResizable(true);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("SprungzieleBildPicture"));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setContentsMargins(16, 16, 16, 16);
        label->setAutoFillBackground(false);
        if (!picture.isNull()) {
            // The widest the picture may be: the width less 2 for the border, 32 for the label's
            // margins and the scroll bar, at most 940. A window 1000 wide gives 944 here and, with
            // a bar of 15, 895. A wider picture is scaled down with its proportions kept; a
            // narrower one is never enlarged.
            const int room =
                std::min(940, size.width() - 2 - 32 - scroll->verticalScrollBar()->sizeHint().width());
            label->setPixmap(picture.width() > room ? picture.scaledToWidth(room, Qt::SmoothTransformation)
                                                    : picture);
        }
        scroll->setWidget(label);
        // Created after the scroll area, so it lies above it. At a width of 744 it starts at x =
        // 714, 4 pixels from the right edge.
        auto* button = new QWidget(this);
        button->setObjectName(QStringLiteral("SprungzieleBildClose"));
        button->setToolTip(closeTip);
        button->setCursor(Qt::PointingHandCursor);
        button->setGeometry(width() - 4 - 26, 4, 26, 26);
        // The button is a bare QWidget without a class of its own; eventFilter() paints it and
        // answers its clicks.
        button->installEventFilter(this);
        button_ = button;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CvColors::borderMid(), 1));
        p.setBrush(CvColors::sheet());
        // The half pixel puts the middle of the 1-pixel line on the middle of the pixels, which
        // keeps the straight edges sharp under antialiasing.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == button_) {
            if (e->type() == QEvent::Paint) {
                QPainter p(button_);
                paintCvIcon(p, CvIcon::close, QRectF(4, 4, 18, 18), QColor(0xFF1A1A1A));
                // True stops the event here, so the widget's own painting does not run after the
                // icon.
                return true;
            }
            if (e->type() == QEvent::MouseButtonRelease) {
                // Nothing of this object is used after the call, since closing may take the layer
                // down.
                close_();
                return true;
            }
        }
        return QWidget::eventFilter(watched, e);
    }

  private:
    std::function<void()> close_;
    QWidget* button_ = nullptr;
};

} // namespace

// Reads the settings once and does not follow them: a change of language while the picture is open
// leaves it as it is. When the German picture cannot be loaded either, a warning is logged and the
// layer opens without one, still with its close button.
AsyncResult<Done> showSprungzieleBild(QWidget* context, AppSettingsScope& settings) {
    AsyncCompleter<Done> closed;
    const AppSettings& s = settings.controllerOf().settings();
    const CvStrings strings(s.language);
    const QPixmap picture(sprungzieleBildFuer(enumName(s.language)));
    if (picture.isNull()) qWarning() << "[ArrangementCheck] no jump examples picture";
    ModalOptions options;
    options.name = QStringLiteral("SprungzieleBildLayer");
    // No radius is asked of the frame, because SprungzieleBild paints its own rounded edge.
    options.frameRadius.reset();
    options.place = [](QSize, QSize) { return QPoint(28, 40); };
    QWidget* window = context ? context->window() : nullptr;
    const QSize area = window ? window->size() : QSize(800, 600);
    // Twice the offset of (28, 40) is taken off, so the margins are equal on opposite sides: a
    // window of 1000 × 700 gives 944 × 620. The floor of 100 keeps the size positive in a tiny
    // window.
    const QSize size(std::max(100, area.width() - 56), std::max(100, area.height() - 80));
    showModal<bool>(
        context,
        [picture, size, tip = strings.reverbClose()](const ModalReply<bool>& reply) -> QWidget* {
            return new SprungzieleBild(
                picture, tip, [reply] { reply.answer(true); }, size);
        },
        std::move(options))
        .then([closed](const std::optional<bool>&) mutable { closed.complete(Done{}); });
    return closed.result();
}

} // namespace cv
