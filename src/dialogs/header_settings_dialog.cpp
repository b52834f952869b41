/*
 * Builds the song-header dialog and opens it as a modal layer. Each control makes a changed copy
 * of song_ and hands it to apply(), which stores it, brings the controls up to date through
 * refresh() and then reports it to onChanged_. There is no cancel step: edits are reported while
 * the dialog is open. Text fields commit on Enter, on losing focus and on a press elsewhere, so a
 * click on another control works on a song that already holds the typed text. isMinor_ decides
 * which names the key list shows and must be set before apply() runs.
 */
#include "dialogs/header_settings_dialog.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/header_keys.h"
#include "dialogs/help/help_browser.h"
#include "dialogs/help/model/help_targets.h"
#include "model/transpose.h"
#include "settings/app_settings_scope.h"
#include "sheet/interaction/sheet_steps.h"
#include "theme/cv_colors.h"
#include "widgets/modal_host.h"
#include "widgets/number_stepper.h"
#include "widgets/small_controls.h"
#include "widgets/text_paint.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace cv {

// Built on first use and shared from then on. The texts are written to the song as they stand, and
// their order fixes the rows of the style list, where refresh() finds style n at row n + 1.
const QStringList& headerPlayStyles() {
    static const QStringList styles{
        QStringLiteral("Afro"),    QStringLiteral("Ballad"),       QStringLiteral("Bebop"),
        QStringLiteral("Blues"),   QStringLiteral("Bossa Nova"),   QStringLiteral("Country"),
        QStringLiteral("Funk"),    QStringLiteral("Gospel"),       QStringLiteral("Jazz Waltz"),
        QStringLiteral("Latin"),   QStringLiteral("Medium Swing"), QStringLiteral("Pop"),
        QStringLiteral("Reggae"),  QStringLiteral("Rock"),         QStringLiteral("Samba"),
        QStringLiteral("Shuffle"), QStringLiteral("Swing"),        QStringLiteral("Up Swing"),
    };
    return styles;
}

namespace {

constexpr int kFieldHeight = 28;
constexpr int kHeaderPadding = 20;

void paintFieldBox(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(CvColors::overlay(0.06));
    // The half-pixel inset keeps the 1 px outline sharp and within the widget.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

QLabel* headerTextLabel(const QString& text, double size, const QColor& color, int weight, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = CvTextStyles::uiFont(size);
    f.setWeight(QFont::Weight(weight));
    l->setFont(f);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

void styleCombo(QComboBox* combo) {
    combo->setFont(CvTextStyles::uiFont(12));
    QPalette palette = combo->palette();
    palette.setColor(QPalette::Base, CvColors::menuDropdownBg());
    palette.setColor(QPalette::Window, CvColors::menuDropdownBg());
    palette.setColor(QPalette::Text, CvColors::text());
    palette.setColor(QPalette::ButtonText, CvColors::text());
    // The placeholder colour matters for the style list, which shows its placeholder when the
    // song's style is not one of its rows.
    palette.setColor(QPalette::PlaceholderText, CvColors::textTertiary());
    combo->setPalette(palette);
}

// The label with its hint on the left (the hint in a box of exactly `hintLines` lines, so that a
// row's height does not depend on its text), the control at the right end.
QWidget* settingsRow(const QString& label, const QString& hint, int hintLines, QWidget* control,
                     const QString& tooltip, QWidget* parent, QLabel** hintOut = nullptr) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    QLabel* title = headerTextLabel(label, 12, CvColors::text(), QFont::Medium, row);
    if (!tooltip.isEmpty()) title->setToolTip(tooltip);
    left->addWidget(title);
    QLabel* hintLabel = headerTextLabel(hint, 11, CvColors::textSecondary(), QFont::Normal, row);
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Fifteen pixels a line: two lines give 30, the three of the key row 45. Switching to a longer
    // or shorter hint thus leaves the rows below where they are.
    hintLabel->setFixedHeight(hintLines * 15);
    hintLabel->setObjectName(QStringLiteral("hint"));
    left->addWidget(hintLabel);
    // The stretch of 1 gives all spare width to the texts, which keeps the controls lined up at
    // the right edge.
    h->addLayout(left, 1);
    h->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (hintOut) *hintOut = hintLabel;
    return row;
}

// A scroll area as tall as its content until the dialog's height is capped by the window.
NumberStepperLook miniStepperLook() {
    return {.text = {.color = CvColors::text(), .size = 15, .lineHeight = 1.2, .weight = QFont::DemiBold},
            .valueBoxWidth = 26,
            .gap = 4,
            .arrowBox = {18, 13},
            .arrowColor = CvColors::text()};
}

} // namespace

// ---------------------------------------------------------------------------------------------

HeaderTextField::HeaderTextField(QString current, std::function<void(QString)> commit,
                                 std::function<void()> close, int width, QWidget* parent)
    : QWidget(parent), current_(std::move(current)), close_(std::move(close)), commit_(std::move(commit)) {
    setFixedSize(width, kFieldHeight);
    edit_ = new QLineEdit(current_, this);
    edit_->setFrame(false);
    edit_->setFont(CvTextStyles::uiFont(12));
    // The box is this widget's own drawing; the editor shows only its text and cursor on it.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                             .arg(CvColors::text().name(QColor::HexArgb)));
    edit_->setGeometry(8, 1, width - 16, kFieldHeight - 2);
    edit_->installEventFilter(this);
    // The lambda calls commitText() virtually, so Enter in the tempo field runs that class's
    // version.
    connect(edit_, &QLineEdit::returnPressed, this, [this] { commitText(true); });
}

HeaderTextField::~HeaderTextField() {
    // Nothing commits from a field being torn down.
    qApp->removeEventFilter(this);
    // The editor is a child and is deleted after this body, by the base class. With its filter
    // gone, a focus change during that time no longer reaches eventFilter().
    edit_->removeEventFilter(this);
}

void HeaderTextField::setCurrent(const QString& value) {
    // This test is against the last known value, not the editor's text. When another control
    // causes a refresh, text typed but not yet committed therefore stays in place.
    if (value == current_) return;
    current_ = value;
    // Setting the text moves the cursor to the end, so it is left alone when the editor already
    // shows the value.
    if (edit_->text() != value) edit_->setText(value);
}

void HeaderTextField::commitText(bool fromEnter) {
    // In the dialog a commit leads through apply() and refresh() back to setCurrent(), which
    // updates current_. A second call with the same text, as when Enter closes the dialog and the
    // editor then loses focus, finds no difference and commits nothing.
    if (edit_->text() != current_ && commit_) commit_(edit_->text());
    if (fromEnter && close_) close_();
}

void HeaderTextField::paintEvent(QPaintEvent*) {
    paintFieldBox(this);
}

// Serves two filters: one on the editor for focus changes, and one on the whole application while
// the editor has focus. It returns false throughout, so it watches events and never swallows them.
bool HeaderTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) {
            // While the field has the focus, a press anywhere else ends the edit first.
            qApp->installEventFilter(this);
        } else if (event->type() == QEvent::FocusOut) {
            // The application-wide filter is removed before the commit, whose callbacks may run a
            // good deal of other code.
            qApp->removeEventFilter(this);
            commitText(false);
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && edit_->hasFocus()) {
        // An application filter also sees events for objects that are not widgets, such as
        // windows; the cast gives null for those and they are passed over.
        auto* target = qobject_cast<QWidget*>(watched);
        // A press on a control that takes no focus would cause no FocusOut. Committing here means
        // that typing a title and then pressing the numerator's arrow first stores the title, and
        // the arrow's copy of the song then includes it.
        if (target && target != edit_ && !edit_->isAncestorOf(target)) commitText(false);
    }
    return false;
}

HeaderTempoField::HeaderTempoField(int current, std::function<void(int)> commit, std::function<void()> close,
                                   QWidget* parent)
    : HeaderTextField(QString::number(current), {}, std::move(close), 66, parent), tempo_(current),
      commitTempo_(std::move(commit)) {
    // The editor starts at 20 to leave room for the note sign that paintEvent() draws, and ends at
    // 60 within the field's 66. The base class gets an empty commit function, since this class
    // overrides commitText() and reports an int through commitTempo_.
    edit_->setGeometry(20, 1, 40, kFieldHeight - 2);
    // This is merely a hint for input methods and does not stop other characters;
    // headerTempoFromText() deals with those.
    edit_->setInputMethodHints(Qt::ImhDigitsOnly);
}

void HeaderTempoField::setTempo(int tempo) {
    // As in the base class, an unchanged value leaves half-typed text alone.
    if (tempo == tempo_) return;
    tempo_ = tempo;
    current_ = QString::number(tempo);
    edit_->setText(current_);
}

void HeaderTempoField::commitText(bool fromEnter) {
    // The value is taken before the commit, which can change tempo_. From 120, "500" commits 400,
    // while "abc" gives 120 back and commits nothing.
    const int value = headerTempoFromText(edit_->text(), tempo_);
    if (value != tempo_ && commitTempo_) commitTempo_(value);
    // Rewrites the text even without a commit, so a rejected or clamped entry is replaced by the
    // tempo it stands for.
    edit_->setText(QString::number(value));
    if (fromEnter && close_) close_();
}

void HeaderTempoField::paintEvent(QPaintEvent*) {
    paintFieldBox(this);
    QPainter p(this);
    const CvTextStyle style{.color = CvColors::text(), .size = 12, .lineHeight = 1.2};
    paintTextLine(p, QStringLiteral("\u2669="), style, QPointF(6, (height() - style.lineBox()) / 2));
}

// ---------------------------------------------------------------------------------------------

DurMollToggle::DurMollToggle(std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setObjectName(QStringLiteral("DurMollToggle"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

// Does not call onChange_, so refresh() can set the state without starting another edit.
void DurMollToggle::setState(bool minor, bool enabled) {
    minor_ = minor;
    enabled_ = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void DurMollToggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled_) p.setOpacity(0.4);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double half = box.width() / 2;
    for (int i = 0; i < 2; ++i) {
        // Segment 0 is major and segment 1 minor: with minor_ false the comparison holds for i =
        // 0, with minor_ true for i = 1, so exactly one is selected.
        const bool selected = (i == 1) == minor_;
        const QRectF seg(box.left() + i * half, box.top(), half, box.height());
        if (selected) {
            QColor fill = CvColors::accent();
            fill.setAlphaF(0.18f);
            QPainterPath clip;
            clip.addRoundedRect(box, 5, 5);
            p.save();
            // The fill is a plain rectangle over half the box; the clip cuts its outer corners to
            // the rounded frame. The outline is drawn after both halves so that the fill does not
            // cover it.
            p.setClipPath(clip);
            p.fillRect(seg, fill);
            p.restore();
        }
        const CvTextStyle style{.color = selected ? CvColors::accent() : CvColors::textSecondary(),
                                .size = 12,
                                .lineHeight = 1.2,
                                .weight = selected ? int(QFont::DemiBold) : int(QFont::Normal)};
        const QString word = i == 0 ? QStringLiteral("Dur") : QStringLiteral("Moll");
        paintTextLine(
            p, word, style,
            QPointF(seg.center().x() - textWidth(word, style) / 2, seg.center().y() - style.lineBox() / 2));
    }
    p.setPen(QPen(CvColors::borderMid(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 5, 5);
}

// The release is accepted even when it does nothing, so it does not travel on to the parent.
// Letting go outside the toggle cancels the click.
void DurMollToggle::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (!enabled_ || e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    // The exact middle counts as minor. minor_ is not changed here; the owner answers through
    // setState(), and a click on the half already selected reports nothing.
    const bool minor = e->position().x() >= width() / 2.0;
    if (minor != minor_ && onChange_) onChange_(minor);
}

// ---------------------------------------------------------------------------------------------

namespace {
CvTextStyle helpButtonStyle() {
    return {.color = CvColors::text(), .size = 11, .lineHeight = 1.2};
}
} // namespace

HeaderHelpButton::HeaderHelpButton(const QString& tooltip, std::function<void()> action, QWidget* parent)
    : TapTile(std::move(action), parent) {
    setToolTip(tooltip);
    setFixedSize(sizeHint());
}

QSize HeaderHelpButton::sizeHint() const {
    const CvTextStyle style = helpButtonStyle();
    // Leaves 8 px on either side of the mark and 3 above and below. Painting uses the same style,
    // so the mark stays centred in this size.
    return {int(std::ceil(textWidth(QStringLiteral("?"), style))) + 16, int(std::ceil(style.lineBox())) + 6};
}

void HeaderHelpButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hovered() ? CvColors::accent() : CvColors::borderMid(), 1));
    p.setBrush(hovered() ? CvColors::accentLight() : QColor(Qt::transparent));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const CvTextStyle style = helpButtonStyle();
    const QString mark = QStringLiteral("?");
    paintTextLine(p, mark, style,
                  QPointF((width() - textWidth(mark, style)) / 2, (height() - style.lineBox()) / 2));
}

// ---------------------------------------------------------------------------------------------

HeaderSettingsDialog::HeaderSettingsDialog(const CvStrings& strings, bool internationalNoteNames,
                                           std::function<void(SongPtr)> onChanged, SongPtr song,
                                           std::function<void()> close, std::function<void()> showKeyHelp)
    : strings_(strings), international_(internationalNoteNames), onChanged_(std::move(onChanged)),
      song_(std::move(song)), isMinor_(keyNameIsMinor(song_->keyName)) {
    setObjectName(QStringLiteral("HeaderSettingsDialog"));
    setMaximumWidth(kHeaderDialogMaxWidth);
    // Equal minimum and maximum fix the width, while the height stays free for the scroll area and
    // the cap set when the dialog is shown.
    setMinimumWidth(kHeaderDialogMaxWidth);
    QWidget* content = buildScrolledContent();
    // The cast relies on buildScrolledContent() giving the content a QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    QLabel* heading = headerTextLabel(strings_.headerTitle(), 15, CvColors::text(), QFont::DemiBold, content);
    heading->setObjectName(QStringLiteral("HeaderTitle"));
    column->addWidget(heading);
    column->addSpacing(4); // 12 below the title with the rows' spacing
    addTextRows(column, content, close);
    addPlayStyleRow(column, content, close);
    addFeelAndClefRows(column, content);
    addKeyRow(column, content, std::move(showKeyHelp));
    addTimeSigRow(column, content);
    addPartAndTransposeRows(column, content);
    addCloseRow(column, content, close);
    // Must follow all the row builders, because refresh() uses the controls they create. It also
    // fills the key list and makes the first selection in each combo box.
    refresh();
    title_->edit()->setFocus(Qt::OtherFocusReason);
}

QWidget* HeaderSettingsDialog::buildScrolledContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new DialogScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
    // The extra spacing after the title and above the Close button is added to these 8 px, so
    // those two amounts depend on this one.
    column->setSpacing(8);
    return content;
}

void HeaderSettingsDialog::addTextRows(QVBoxLayout* column, QWidget* content,
                                       const std::function<void()>& close) {
    const CvStrings& s = strings_;
    // This reference is for the starting values alone. The callbacks read song_ afresh, because
    // apply() replaces the song and a captured reference would then point to an old one.
    const Song& now = *song_;
    title_ = new HeaderTextField(
        now.title,
        [this](const QString& t) {
            Song::Changes c;
            c.title = t;
            apply(song_->copyWith(c));
        },
        close, 200, content);
    title_->setObjectName(QStringLiteral("title"));
    column->addWidget(settingsRow(s.headerSongTitle(), s.headerSongTitleHint(), 2, title_, {}, content));
    composer_ = new HeaderTextField(
        now.composer,
        [this](const QString& t) {
            Song::Changes c;
            c.composer = t;
            apply(song_->copyWith(c));
        },
        close, 200, content);
    composer_->setObjectName(QStringLiteral("composer"));
    column->addWidget(settingsRow(s.headerComposer(), s.headerComposerHint(), 2, composer_, {}, content));
    tempo_ = new HeaderTempoField(
        now.tempoBpm,
        [this](int bpm) {
            Song::Changes c;
            c.tempoBpm = bpm;
            apply(song_->copyWith(c));
        },
        close, content);
    tempo_->setObjectName(QStringLiteral("tempo"));
    column->addWidget(settingsRow(QStringLiteral("Tempo"), s.headerTempoHint(), 2, tempo_, {}, content));
}

void HeaderSettingsDialog::addPlayStyleRow(QVBoxLayout* column, QWidget* content,
                                           const std::function<void()>& close) {
    const CvStrings& s = strings_;
    const Song& now = *song_;
    // Shared by the text field and the list, so a typed style and a chosen one take the same path.
    // It captures `this` by pointer and can be copied into both.
    const auto commitStyle = [this](const QString& t) {
        Song::Changes c;
        c.playStyle = t;
        apply(song_->copyWith(c));
    };
    auto* styleBox = new QWidget(content);
    // 200 is the sum of the text part 104, the gap 6 and the list 90, and matches the width of the
    // title and composer fields.
    styleBox->setFixedWidth(200);
    auto* styleRow = new QHBoxLayout(styleBox);
    styleRow->setContentsMargins(0, 0, 0, 0);
    styleRow->setSpacing(6);
    styleText_ = new HeaderTextField(now.playStyle, commitStyle, close, 104, styleBox);
    styleText_->setObjectName(QStringLiteral("playStyle"));
    styleRow->addWidget(styleText_);
    styleList_ = new QComboBox(styleBox);
    styleList_->setObjectName(QStringLiteral("playStyleList"));
    styleList_->setFixedWidth(90);
    styleCombo(styleList_);
    // The row for no style comes first and carries an empty text, which puts each named style one
    // row after its index in headerPlayStyles().
    styleList_->addItem(s.headerPlayStyleNone(), QString());
    for (const QString& style : headerPlayStyles())
        styleList_->addItem(style, style);
    styleList_->setPlaceholderText(s.headerPlayStyleNone());
    // QComboBox emits activated() when the user picks a row, not when setCurrentIndex() is called.
    // refresh() can thus select rows without setting off another edit; the other combo boxes here
    // depend on the same thing.
    connect(styleList_, &QComboBox::activated, this,
            [this, commitStyle](int index) { commitStyle(styleList_->itemData(index).toString()); });
    styleRow->addWidget(styleList_);
    column->addWidget(settingsRow(s.headerPlayStyle(), s.headerPlayStyleHint(), 2, styleBox, {}, content));
}

void HeaderSettingsDialog::addFeelAndClefRows(QVBoxLayout* column, QWidget* content) {
    const CvStrings& s = strings_;
    feel_ = new QComboBox(content);
    feel_->setObjectName(QStringLiteral("feel"));
    styleCombo(feel_);
    // The enum value travels as item data, and refresh() looks it up with findData(), so these
    // rows can be reordered or translated without touching the logic.
    feel_->addItem(s.headerFeelNone(), int(SongFeel::none));
    feel_->addItem(s.headerFeelSwing(), int(SongFeel::swing));
    feel_->addItem(s.headerFeelStraight(), int(SongFeel::straight));
    connect(feel_, &QComboBox::activated, this, [this](int index) {
        Song::Changes c;
        c.feel = SongFeel(feel_->itemData(index).toInt());
        apply(song_->copyWith(c));
    });
    column->addWidget(settingsRow(s.headerFeel(), s.headerFeelHint(), 2, feel_, {}, content));

    clef_ = new QComboBox(content);
    clef_->setObjectName(QStringLiteral("clef"));
    styleCombo(clef_);
    clef_->addItem(s.headerClefViolin(), int(Clef::violin));
    clef_->addItem(s.headerClefBass(), int(Clef::bass));
    connect(clef_, &QComboBox::activated, this, [this](int index) {
        Song::Changes c;
        c.clef = Clef(clef_->itemData(index).toInt());
        apply(song_->copyWith(c));
    });
    column->addWidget(settingsRow(s.headerClef(), s.headerClefHint(), 2, clef_, {}, content));
}

void HeaderSettingsDialog::addKeyRow(QVBoxLayout* column, QWidget* content,
                                     std::function<void()> showKeyHelp) {
    const CvStrings& s = strings_;
    auto* keyBox = new QWidget(content);
    auto* keyRow = new QHBoxLayout(keyBox);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->setSpacing(0);
    keyMode_ = new DurMollToggle(
        [this](bool minor) {
            // Stops an unchanged mode from rewriting the key name and signature.
            if (minor == isMinor_) return;
            SongPtr next = songWithKeyMode(*song_, minor);
            // Set before apply(), whose refresh() compares it with keyListMinor_ to decide whether
            // to rebuild the list. Going from G-Dur to minor gives e-Moll with one sharp and a
            // list of minor names.
            isMinor_ = minor;
            apply(std::move(next));
        },
        keyBox);
    keyRow->addWidget(keyMode_);
    keyRow->addSpacing(10);
    keyList_ = new QComboBox(keyBox);
    keyList_->setObjectName(QStringLiteral("key"));
    styleCombo(keyList_);
    connect(keyList_, &QComboBox::activated, this, [this](int index) {
        const QVariant name = keyList_->itemData(index);
        if (!name.isValid()) return;
        // The list was filled with names in the mode isMinor_ gives, so the lookup in that same
        // mode finds the entry.
        apply(songWithHeaderKey(*song_, name.toString(), isMinor_));
    });
    keyRow->addWidget(keyList_);
    keyRow->addSpacing(6);
    keyHelp_ = new HeaderHelpButton(s.harmonyHelpTip(), std::move(showKeyHelp), keyBox);
    keyHelp_->setObjectName(QStringLiteral("keyHelp"));
    keyRow->addWidget(keyHelp_);
    const bool locked = keyLocked();
    column->addWidget(settingsRow(s.headerKey(), locked ? s.headerKeyLockedHint() : s.headerKeyHint(), 3,
                                  keyBox, s.headerKeyTooltip(), content));
}

void HeaderSettingsDialog::addTimeSigRow(QVBoxLayout* column, QWidget* content) {
    auto* sigBox = new QWidget(content);
    auto* sigRow = new QHBoxLayout(sigBox);
    sigRow->setContentsMargins(0, 0, 0, 0);
    sigRow->setSpacing(6);
    // The arrows start from the song's value at the time of the click, and the empty argument
    // leaves the other half of the time signature as it is. The numerator is clamped; the
    // denominator moves through its own up and down functions.
    numerator_ = new NumberStepper(
        miniStepperLook(), [this] { setTimeSig(clampTimeSigNumerator(song_->timeSigNumerator + 1), {}); },
        [this] { setTimeSig(clampTimeSigNumerator(song_->timeSigNumerator - 1), {}); }, sigBox);
    numerator_->setObjectName(QStringLiteral("numerator"));
    denominator_ = new NumberStepper(
        miniStepperLook(), [this] { setTimeSig({}, timeSigDenominatorUp(song_->timeSigDenominator)); },
        [this] { setTimeSig({}, timeSigDenominatorDown(song_->timeSigDenominator)); }, sigBox);
    denominator_->setObjectName(QStringLiteral("denominator"));
    sigRow->addWidget(numerator_);
    sigRow->addWidget(headerTextLabel(QStringLiteral("/"), 14, CvColors::text(), QFont::Normal, sigBox));
    sigRow->addWidget(denominator_);
    column->addWidget(
        settingsRow(strings_.headerTimeSig(), strings_.headerTimeSigHint(), 2, sigBox, {}, content));
}

void HeaderSettingsDialog::addPartAndTransposeRows(QVBoxLayout* column, QWidget* content) {
    const CvStrings& s = strings_;
    // The row exists only when transposeBadgeLabel() returns a label. That is decided once, while
    // the dialog is built.
    if (const std::optional<QString> part = transposeBadgeLabel(song_->transpose)) {
        QLabel* badge = headerTextLabel(*part, 15, CvColors::text(), QFont::DemiBold, content);
        badge->setObjectName(QStringLiteral("part"));
        column->addWidget(settingsRow(s.headerVoice(), s.headerVoiceHint(), 2, badge, {}, content));
    }

    NumberStepperLook bare = miniStepperLook();
    // This stepper shows no number: refresh() never gives it a text, and each arrow moves the song
    // one step from where it stands.
    bare.valueBoxWidth = 0;
    transpose_ = new NumberStepper(
        bare, [this] { transposeBy(1); }, [this] { transposeBy(-1); }, content);
    transpose_->setObjectName(QStringLiteral("transpose"));
    column->addWidget(
        settingsRow(s.menuTransposition(), s.headerTransposeHint(), 2, transpose_, {}, content));
}

void HeaderSettingsDialog::addCloseRow(QVBoxLayout* column, QWidget* content,
                                       const std::function<void()>& close) {
    column->addSpacing(6); // 14 above the Close button with the rows' spacing
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto* closeButton = new CvDialogButton(strings_.reverbClose(), close, true, content);
    closeButton->setObjectName(QStringLiteral("close"));
    closeRow->addWidget(closeButton);
    column->addLayout(closeRow);
}

// The one way an edit gets out. song_ is replaced before refresh() reads it, and the controls are
// up to date before the callback runs, so a callback finds the dialog and the song in agreement.
void HeaderSettingsDialog::apply(SongPtr song) {
    song_ = std::move(song);
    refresh();
    if (onChanged_) onChanged_(song_);
}

QString HeaderSettingsDialog::keyLabel(int entry) const {
    const HeaderKeyEntry& e = headerKeyTable()[std::size_t(entry)];
    QString label = strings_.keyNameLabel(headerKeyName(entry, isMinor_), international_);
    // In the table an entry has sharps or flats, never both. A-Dur gets "(3♯)" after its name,
    // Es-Dur "(3♭)", and C-Dur nothing.
    if (e.sharps > 0) {
        label += QStringLiteral("  (%1\u266f)").arg(e.sharps);
    } else if (e.flats > 0) {
        label += QStringLiteral("  (%1\u266d)").arg(e.flats);
    }
    return label;
}

// Rows are added in table order, so an entry number from matchedHeaderKey() serves directly as the
// row. The label is for reading, while the data keeps the German name used for the song.
void HeaderSettingsDialog::fillKeyList() {
    keyList_->clear();
    for (int i = 0; i < kHeaderKeyCount; ++i)
        keyList_->addItem(keyLabel(i), headerKeyName(i, isMinor_));
    keyListMinor_ = isMinor_;
}

void HeaderSettingsDialog::refresh() {
    const Song& s = *song_;
    title_->setCurrent(s.title);
    composer_->setCurrent(s.composer);
    tempo_->setTempo(s.tempoBpm);
    // A changed style always replaces the text part, also when the list chose it.
    styleText_->setCurrent(s.playStyle);
    const int style = headerPlayStyles().indexOf(s.playStyle);
    // Swing is the 17th style, index 16, and so row 17. An empty or self-written style is not
    // found and gives -1, which shows the placeholder instead of a row.
    styleList_->setCurrentIndex(style >= 0 ? style + 1 : -1);
    feel_->setCurrentIndex(feel_->findData(int(s.feel)));
    clef_->setCurrentIndex(clef_->findData(int(s.clef)));
    const bool locked = keyLocked();
    keyMode_->setState(isMinor_, !locked);
    // Rebuilding is needed at the first call and when the mode has changed. Clearing the list
    // loses the selection, so the row is set after this.
    if (keyList_->count() == 0 || keyListMinor_ != isMinor_) fillKeyList();
    // A key name that is not in the table selects row 0; the song itself keeps its name until the
    // user picks a key.
    keyList_->setCurrentIndex(matchedHeaderKey(s.keyName));
    keyList_->setEnabled(!locked);
    numerator_->setText(QString::number(s.timeSigNumerator));
    denominator_->setText(QString::number(s.timeSigDenominator));
}

// An empty argument means "keep this part"; both parts are then written together in one edit and
// reported once.
void HeaderSettingsDialog::setTimeSig(std::optional<int> num, std::optional<int> den) {
    Song::Changes c;
    c.timeSigNumerator = num.value_or(song_->timeSigNumerator);
    c.timeSigDenominator = den.value_or(song_->timeSigDenominator);
    apply(song_->copyWith(c));
}

void HeaderSettingsDialog::transposeBy(int n) {
    SongPtr next = verschoben(song_, n);
    // The mode is read again from the moved song and set before apply(), so the list is rebuilt if
    // the new key name is in the other mode.
    isMinor_ = keyNameIsMinor(next->keyName);
    apply(std::move(next));
}

// ---------------------------------------------------------------------------------------------

AsyncResult<Done> showHeaderSettingsDialog(QWidget* context, AppSettingsScope& settings,
                                           bool internationalNoteNames,
                                           std::function<void(SongPtr)> onChanged, SongPtr song) {
    AsyncCompleter<Done> closed;
    // Without a song there is nothing to edit, and the constructor would dereference null. The
    // caller gets a finished result at once and no dialog appears.
    if (!song) {
        closed.complete(Done{});
        return closed.result();
    }
    const CvStrings strings = CvStrings::of(settings);
    ModalOptions options;
    options.name = QStringLiteral("HeaderSettingsLayer");
    options.place = [](QSize area, QSize content) {
        // Centres the dialog: an area 800 wide and content 500 wide give 150 on the left. Content
        // larger than the area starts at 0 instead of a negative position, which keeps its top
        // left corner in view.
        return QPoint(std::max(0, (area.width() - content.width()) / 2),
                      std::max(0, (area.height() - content.height()) / 2));
    };
    // The builder copies what it needs except settings, which it holds by reference for the help
    // button; settings must therefore outlive the dialog. The window is held in a QPointer, so the
    // help action does nothing once that widget is gone.
    showModal<bool>(
        context,
        [=, &settings, window = QPointer<QWidget>(context)](const ModalReply<bool>& reply) -> QWidget* {
            // The browser lies over the dialog, which stays open under it.
            auto keyHelp = [window, &settings] {
                if (window) showHelpBrowser(window, settings, helpTargetFor(QStringLiteral("dialog.key")));
            };
            auto* dialog = new HeaderSettingsDialog(
                strings, internationalNoteNames, onChanged, song, [reply] { reply.answer(true); }, keyHelp);
            // Never taller than the window: the rows scroll instead.
            if (context && context->window()) dialog->setMaximumHeight(context->window()->height() - 32);
            return dialog;
        },
        std::move(options))
        .then([closed](const std::optional<bool>&) mutable { closed.complete(Done{}); });
    return closed.result();
}

} // namespace cv
