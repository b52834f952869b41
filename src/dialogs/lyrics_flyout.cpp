/*
 * Lets the user edit a song's lyrics as one plain text in a modal flyout. The lyrics are
 * serialized against a listing of the song, and on apply the text is parsed back against the same
 * listing and given to the caller through the reply. Text and cursor changes lead to
 * recomputeCursor, which updates the line number and the bar chips. The style controls take
 * another path: they write to the settings at once, so cancelling does not take them back.
 */
#include "dialogs/lyrics_flyout.h"

#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "widgets/cv_icons.h"
#include "widgets/modal_host.h"
#include "widgets/small_controls.h"
#include "widgets/text_paint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace cv {

namespace {

constexpr int kFlyoutPadding = 20;
constexpr int kChip = 20;
constexpr int kChipGap = 4;

QLabel* flyoutTextLabel(const QString& text, double size, const QColor& color, QWidget* parent,
                        int weight = QFont::Normal) {
    auto* l = new QLabel(text, parent);
    QFont f = CvTextStyles::uiFont(size);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    // The colour goes into the palette role a label draws its text with, so no style sheet is
    // needed.
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// The flyout's close cross.
class CloseCross : public QAbstractButton {
  public:
    explicit CloseCross(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
        // A click on the cross does not take the keyboard away from the editor.
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintCvIcon(p, CvIcon::close, QRectF(rect()).adjusted(3, 3, -3, -3),
                    underMouse() ? CvColors::accent() : CvColors::textSecondary());
    }
};

} // namespace

LyricsBarChips::LyricsBarChips(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LyricsBarChips"));
}

void LyricsBarChips::setChips(int count, int current) {
    // Runs on cursor moves and key presses, so an unchanged state must not cost a new layout and
    // repaint.
    if (count == count_ && current == current_) return;
    count_ = count;
    current_ = current;
    // The size hint depends on the count, so the layout has to ask for it again; update() alone
    // would repaint at the old width.
    updateGeometry();
    update();
}

// Four chips need 4 * 20 + 3 * 4 = 92 pixels. The lower bound keeps the width at 0 instead of -4
// when there are no chips.
QSize LyricsBarChips::sizeHint() const {
    return {count_ * kChip + std::max(0, count_ - 1) * kChipGap, kChip};
}

void LyricsBarChips::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Counts from 1 like the current bar and the printed number. A current bar outside 1 to the
    // count highlights no chip.
    for (int i = 1; i <= count_; ++i) {
        // The third chip starts at 2 * 24 + 0.5 = 48.5. The half pixel and the side of 19 keep its
        // one-pixel border sharp and within the 20 pixels.
        const QRectF box((i - 1) * (kChip + kChipGap) + 0.5, 0.5, kChip - 1, kChip - 1);
        const bool on = i == current_;
        p.setPen(QPen(on ? CvColors::accent() : CvColors::borderMid(), 1));
        p.setBrush(on ? CvColors::accentLight() : QColor(Qt::transparent));
        p.drawRoundedRect(box, 4, 4);
        const CvTextStyle style{.color = on ? CvColors::accent() : CvColors::textSecondary(),
                                .size = 11,
                                .lineHeight = 1.0,
                                .weight = on ? int(QFont::DemiBold) : int(QFont::Normal)};
        const QString n = QString::number(i);
        paintTextLine(
            p, n, style,
            QPointF(box.center().x() - textWidth(n, style) / 2, box.center().y() - style.lineBox() / 2));
    }
}

LyricsFlyout::LyricsFlyout(AppSettingsScope& settings, LyricsFlyoutInputs inputs,
                           const ModalReply<QStringList>& reply)
    : settings_(settings), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("LyricsFlyout"));
    setMaximumWidth(kLyricsFlyoutMaxWidth);
    setMinimumWidth(kLyricsFlyoutMaxWidth);
    const CvStrings s = CvStrings::of(settings_);
    // Kept so that apply can tell whether the text was touched.
    initialText_ = serializeLyrics(inputs_.lyrics, inputs_.listing);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFlyoutPadding, 16, kFlyoutPadding, kFlyoutPadding);
    layout->setSpacing(10);

    addTitleRow(layout, s, reply);
    // Creates the line number and the chips, which recomputeCursor uses without a check, so it
    // must run before the editor's signals are connected.
    addPositionRow(layout, s);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("LyricsText"));
    editor_->setFont(cvFont({QStringLiteral("IBM Plex Sans")}, 12));
    editor_->setPlaceholderText(s.lyricsFlyoutPlaceholder());
    editor_->setMinimumHeight(140);
    editor_->setMaximumHeight(240);
    editor_->setPlainText(initialText_);
    layout->addWidget(editor_);

    addHints(layout, s);
    addStyleRow(layout, s);
    // Needs the three controls that addStyleRow has just created.
    showSettings();

    addButtons(layout, s, reply);
    // Connected after the text has been filled in, so that filling does not trigger a recompute;
    // the starting state is set by hand below. Both signals are needed: moving the cursor changes
    // no text, and deleting forwards changes the text without moving the cursor.
    connect(editor_, &QPlainTextEdit::textChanged, this, &LyricsFlyout::recomputeCursor);
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &LyricsFlyout::recomputeCursor);
    // The slot lookup counts lines from 0, while the shown line and bar count from 1: this is the
    // first line with its first bar highlighted.
    chips_->setChips(lyricsSlotsInLine(inputs_.listing, 0), 1);
    editor_->setFocus(Qt::OtherFocusReason);
    // The field takes the keyboard after the first frame, once the flyout is on screen.
    QTimer::singleShot(0, editor_, [e = editor_] { e->setFocus(Qt::OtherFocusReason); });
}

void LyricsFlyout::addTitleRow(QVBoxLayout* layout, const CvStrings& s,
                               const ModalReply<QStringList>& reply) {
    auto* titleRow = new QHBoxLayout;
    QLabel* title = flyoutTextLabel(s.lyricsFlyoutTitle(), 15, CvColors::text(), this, QFont::DemiBold);
    title->setObjectName(QStringLiteral("LyricsFlyoutTitle"));
    titleRow->addWidget(title, 1);
    auto* close = new CloseCross(this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QAbstractButton::clicked, this, [reply] { reply.dismiss(); });
    titleRow->addWidget(close);
    layout->addLayout(titleRow);
}

// Where the text cursor stands: its line and the bars of that line.
void LyricsFlyout::addPositionRow(QVBoxLayout* layout, const CvStrings& s) {
    auto* position = new QHBoxLayout;
    position->setSpacing(6);
    position->addWidget(flyoutTextLabel(s.lyricsFlyoutLineLabel(), 12, CvColors::textSecondary(), this));
    // Starts at "1" to agree with the first chips; recomputeCursor replaces it later.
    lineNumber_ = flyoutTextLabel(QStringLiteral("1"), 12, CvColors::text(), this, QFont::DemiBold);
    lineNumber_->setObjectName(QStringLiteral("LyricsLineNumber"));
    position->addWidget(lineNumber_);
    position->addSpacing(12);
    position->addWidget(flyoutTextLabel(s.lyricsFlyoutBarLabel(), 12, CvColors::textSecondary(), this));
    chips_ = new LyricsBarChips(this);
    position->addWidget(chips_);
    position->addStretch(1);
    layout->addLayout(position);
}

void LyricsFlyout::addHints(QVBoxLayout* layout, const CvStrings& s) {
    // This hint appears just for a listing marked as having fewer entries than the song.
    if (inputs_.listing.fewerThanSong) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel(this);
        icon->setPixmap(
            cvIconPixmap(CvIcon::infoOutline, 14, CvColors::textSecondary(), devicePixelRatioF()));
        row->addWidget(icon);
        QLabel* hint = flyoutTextLabel(s.lyricsFlyoutMultiRestHint(), 11, CvColors::textSecondary(), this);
        hint->setObjectName(QStringLiteral("LyricsMultiRestHint"));
        hint->setWordWrap(true);
        row->addWidget(hint, 1);
        layout->addLayout(row);
    }
    QLabel* syntax = flyoutTextLabel(s.lyricsFlyoutSyntaxHint(), 11, CvColors::textSecondary(), this);
    syntax->setWordWrap(true);
    layout->addWidget(syntax);
}

// The lyrics' look, written to the settings at once: size, font, shown or not.
void LyricsFlyout::addStyleRow(QVBoxLayout* layout, const CvStrings& s) {
    auto* style = new QHBoxLayout;
    style->setSpacing(8);
    style->addWidget(flyoutTextLabel(s.lyricsFlyoutStyleLabel(), 12, CvColors::text(), this));
    AppSettingsController& controller = settings_.controllerOf();
    // The callback writes the value and then reads the settings back, so the stepper shows what is
    // stored, not what was asked for.
    size_ = new CvSizeStepper(
        controller.settings().lyricsFontSize,
        [this](double v) {
            settings_.controllerOf().setLyricsFontSize(v);
            showSettings();
        },
        this);
    size_->setObjectName(QStringLiteral("LyricsFontSize"));
    style->addWidget(size_);
    font_ = new QComboBox(this);
    font_->setObjectName(QStringLiteral("LyricsFont"));
    // The enum value is stored as item data, so reading and selecting a font depend neither on the
    // order of the entries nor on their translated labels.
    for (const LyricsFont f : {LyricsFont::sans, LyricsFont::handwritten})
        font_->addItem(s.labelForLyricsFont(f), int(f));
    // Sent for a choice by the user, not for setCurrentIndex(), so showSettings() can set the box
    // without writing to the settings again.
    connect(font_, &QComboBox::activated, this, [this](int index) {
        settings_.controllerOf().setLyricsFont(LyricsFont(font_->itemData(index).toInt()));
        showSettings();
    });
    style->addWidget(font_);
    show_ = new QCheckBox(s.lyricsFlyoutShowLyrics(), this);
    show_->setObjectName(QStringLiteral("ShowLyrics"));
    // As with the font box, clicked is not sent by setChecked(), which keeps showSettings() from
    // calling back here.
    connect(show_, &QCheckBox::clicked, this, [this](bool on) {
        settings_.controllerOf().setShowLyrics(on);
        showSettings();
    });
    style->addWidget(show_);
    style->addStretch(1);
    layout->addLayout(style);
}

void LyricsFlyout::addButtons(QVBoxLayout* layout, const CvStrings& s, const ModalReply<QStringList>& reply) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The leading stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    auto* cancel = new CvDialogButton(
        s.lyricsFlyoutCancel(), [reply] { reply.dismiss(); }, false, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // The text must be parsed with the listing it was serialized with, as that listing decides how
    // lines and slots correspond.
    auto* apply = new CvDialogButton(
        s.lyricsFlyoutApply(),
        [this, reply] {
            const QString text = editor_->toPlainText();
            // An untouched text hands the lyrics back as they were: nothing is rewritten.
            reply.answer(text == initialText_ ? inputs_.lyrics : parseLyrics(text, inputs_.listing));
        },
        true, this);
    apply->setObjectName(QStringLiteral("apply"));
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

// Works out the line and bar from the whole text and the anchor of the cursor. With a selection,
// the end where it began counts, not the end that moves.
void LyricsFlyout::recomputeCursor() {
    const LyricsCursor next =
        lyricsCursorAt(editor_->toPlainText(), editor_->textCursor().anchor(), inputs_.listing);
    if (next == cursor_ && chips_->count() == lyricsSlotsInLine(inputs_.listing, next.line - 1)) return;
    cursor_ = next;
    lineNumber_->setText(QString::number(cursor_.line));
    chips_->setChips(lyricsSlotsInLine(inputs_.listing, cursor_.line - 1), cursor_.bar);
}

// Brings the three controls in line with the stored settings, once while building and again after
// each change made here.
void LyricsFlyout::showSettings() {
    const AppSettings& a = settings_.controllerOf().settings();
    size_->setValue(a.lyricsFontSize);
    // Looks the entry up by its stored enum value; a value without an entry would give -1 and
    // leave the box without a selection.
    font_->setCurrentIndex(font_->findData(int(a.lyricsFont)));
    show_->setChecked(a.showLyrics());
}

// The settings are captured by reference and must outlive the open flyout. The inputs are moved
// into the builder, and the flyout gets its own copy of them.
AsyncResult<std::optional<QStringList>> showLyricsFlyout(QWidget* context, AppSettingsScope& settings,
                                                         LyricsFlyoutInputs inputs) {
    ModalOptions options;
    options.name = QStringLiteral("LyricsFlyoutLayer");
    return showModal<QStringList>(
        context,
        [&settings, inputs = std::move(inputs)](const ModalReply<QStringList>& reply) -> QWidget* {
            return new LyricsFlyout(settings, inputs, reply);
        },
        std::move(options));
}

} // namespace cv
