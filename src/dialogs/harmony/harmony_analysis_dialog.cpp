/*
 * Lets the user pick a key and chords from the suggestions for a song and gives back the changed
 * song, or nothing on cancel. HarmonyDialogState holds the choices; the widgets here only show
 * them. A control that changes something calls act(), which alters the state and then rebuilds the
 * whole content, so no row updates itself. Each rebuild first measures the texts to set the column
 * widths and the dialog's width, then builds title, keys, switches, bar rows and buttons from top
 * to bottom. The song for the caller is asked from the state only when Apply is pressed.
 */
#include "dialogs/harmony/harmony_analysis_dialog.h"

#include "dialogs/dialog_frame.h"
#include "dialogs/harmony/harmony_buttons.h"
#include "dialogs/help/help_browser.h"
#include "dialogs/help/model/help_targets.h"
#include "model/song_geometry.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "widgets/modal_host.h"
#include "widgets/text_paint.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace cv {

namespace {

// Limits of the dialog's whole width, applied at the end of harmonyMasseFromWidths().
constexpr int kMinWidth = 600;
constexpr int kHarmonyMaxWidth = 832;

CvTextStyle candidateStyle() {
    return {.color = CvColors::text(), .size = 11};
}
CvTextStyle chordStyle() {
    return {.color = CvColors::text(), .size = 12, .weight = QFont::DemiBold};
}
CvTextStyle percentStyle() {
    return {.color = CvColors::textTertiary(), .size = 11};
}
CvTextStyle hintStyle() {
    return {.color = CvColors::shortcutHint(), .size = 10, .italic = true};
}

// The rows' small secondary text.
CvTextStyle harmonyBodyStyle() {
    return {.color = CvColors::textSecondary(), .size = 11};
}

// A section's heading, with 6 pixels below it on top of the layout's spacing.
QWidget* abschnitt(const QString& text, QWidget* parent) {
    QLabel* l = dialogTextLabel(
        text, {.color = CvColors::textSecondary(), .size = 11, .weight = QFont::DemiBold}, parent);
    l->setContentsMargins(0, 0, 0, 6);
    l->setObjectName(QStringLiteral("HarmonySection"));
    return l;
}

// One key candidate: mark, name, fit bar and, for the best one, how sure the guess is.
class KeyRow : public QWidget {
  public:
    // `correlation` is expected in -1..1. An empty `confidence` means no text at the right. The
    // row shows the selection it was built with; a click changes the state, and the rebuild makes
    // a new row.
    KeyRow(QString name, double correlation, QString confidence, bool selected, std::function<void()> action,
           QWidget* parent)
        : QWidget(parent), name_(std::move(name)), correlation_(correlation),
          confidence_(std::move(confidence)), selected_(selected), action_(std::move(action)) {
        setObjectName(QStringLiteral("HarmonyKeyRow"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(26);
    }
    bool selected() const { return selected_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double cy = height() / 2.0;
        const QRectF mark(0, cy - 6, 12, 12);
        if (selected_) {
            p.setPen(QPen(CvColors::accent(), 2));
            p.setBrush(Qt::NoBrush);
            // Drawn 1 pixel inside, because half of the 2-pixel line lies outside the ellipse and
            // would be cut at the widget's left edge.
            p.drawEllipse(mark.adjusted(1, 1, -1, -1));
            p.setPen(Qt::NoPen);
            p.setBrush(CvColors::accent());
            p.drawEllipse(QRectF(mark.center() - QPointF(2.5, 2.5), QSizeF(5, 5)));
        } else {
            p.setPen(QPen(CvColors::borderMid(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        const CvTextStyle nameStyle{.color = selected_ ? CvColors::accent() : CvColors::text(),
                                    .size = 13,
                                    .weight = selected_ ? QFont::DemiBold : QFont::Normal};
        p.setFont(nameStyle.font());
        p.setPen(nameStyle.color);
        p.drawText(QRectF(20, 0, 90, height()), Qt::AlignLeft | Qt::AlignVCenter, name_);
        const double barLeft = 20 + 90;
        // The 92 pixels for the confidence and 8 before them are kept free even when that text is
        // empty, so the tracks of all rows are equally long and can be compared. A row 552 wide
        // has a track of 552 - 110 - 92 - 8 = 342. A narrower row cannot make it negative.
        const double barWidth = std::max(0.0, width() - barLeft - 92 - 8);
        const QRectF track(barLeft, cy - 3, barWidth, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(CvColors::appBg());
        p.drawRoundedRect(track, 3, 3);
        // Maps -1..1 to 0..1: a correlation of 0.6 fills 0.8 of the track, 273.6 of 342 pixels,
        // and 0 still fills half. Values outside the range are held at the ends.
        const double fraction = std::clamp((correlation_ + 1) / 2, 0.0, 1.0);
        p.setBrush(selected_ ? CvColors::accent() : CvColors::borderMid());
        if (fraction > 0) p.drawRoundedRect(QRectF(track.left(), track.top(), barWidth * fraction, 6), 3, 3);
        if (!confidence_.isEmpty()) {
            p.setFont(CvTextStyle{.size = 11}.font());
            p.setPen(CvColors::textSecondary());
            p.drawText(QRectF(width() - 92, 0, 92, height()), Qt::AlignRight | Qt::AlignVCenter, confidence_);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Counts only when the button is released over the row, so dragging off it cancels the
        // click. The action rebuilds the dialog while this handler runs; the row lives on until
        // the event loop because rebuild() deletes it later.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) action_();
    }

  private:
    QString name_;
    double correlation_;
    QString confidence_;
    bool selected_;
    std::function<void()> action_;
};

// A switch: check box, label and the button that unfolds its explanation; a click anywhere else
// on the row also switches.
class SwitchRow : public QWidget {
  public:
    // The explanation button gets its own action, `explain`, and unfolds the text without
    // switching. `open` only tells it how to look; the explanation itself is added below the row
    // by addSwitches().
    SwitchRow(const QString& id, bool value, const QString& label, const QString& hint, bool open,
              std::function<void()> action, std::function<void()> explain, QWidget* parent)
        : QWidget(parent), value_(value), action_(std::move(action)) {
        setObjectName(QStringLiteral("HarmonySwitch_") + id);
        setToolTip(hint);
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        // The 28 pixels on the left are the place of the check box, which paintEvent() draws
        // itself and the layout knows nothing of.
        h->setContentsMargins(28, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(dialogTextLabel(label, {.color = CvColors::textSecondary(), .size = 11}, this, false));
        auto* button = new HarmonySignButton(HarmonySign::explain, hint, std::move(explain), open, this);
        button->setObjectName(QStringLiteral("HarmonyExplain_") + id);
        h->addWidget(button);
        h->addStretch(1);
        setFixedHeight(26);
    }
    bool value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(2, (height() - 18) / 2.0, 18, 18); // inside the 22 × 22 place
        p.setPen(CvColors::checkboxSide(value_));
        p.setBrush(value_ ? CvColors::checkboxFill() : QColor(Qt::transparent));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        if (value_) {
            QPen tick(CvColors::istHell() ? CvColors::accent() : CvColors::panelBg(), 2);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            p.setPen(tick);
            // Three points make the tick: down from the left to the lowest point at (7.5, 13),
            // then up to the right, all within the 18-pixel box.
            p.drawPolyline(QPolygonF{box.topLeft() + QPointF(4, 9.5), box.topLeft() + QPointF(7.5, 13),
                                     box.topLeft() + QPointF(14, 5.5)});
        }
    }
    // The label is a plain QLabel, which passes mouse events on to its parent, so a click on the
    // text arrives here as well.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) action_();
    }

  private:
    bool value_;
    std::function<void()> action_;
};

// As tall as its content until the dialog's height is capped by the window.

} // namespace

// Works out the columns from text widths alone, so it needs no state and no fonts. With a chord 30
// wide, candidates 40, the percentage 35 and the hint 60, the chord column is 54 and a button 107.
// Five columns give 132 + 54 + 5 × 113 + 60 = 811. Three give 585, raised to 600; six give 924,
// held at 832.
HarmonyMasse harmonyMasseFromWidths(int columns, double chordWidth, double candidateWidth,
                                    double percentWidth, double hintWidth) {
    HarmonyMasse m;
    // At least one column, so a song without suggestions still gets valid measures.
    m.columns = std::max(1, columns);
    // Bounded on both sides: a short chord does not make the column collapse, and a very long one
    // cannot take the room of the buttons.
    m.chordColumn = std::ceil(std::clamp(chordWidth + 18 + 6, 52.0, 120.0));
    m.buttonWidth = std::ceil(candidateWidth + 12 + percentWidth + 20);
    m.hintWidth = std::ceil(hintWidth);
    // Only the total is limited. The buttons keep their width when the upper limit applies, so the
    // columns may then add up to more than the dialog.
    m.dialogWidth = std::clamp(std::ceil(132 + m.chordColumn + m.columns * (6 + m.buttonWidth) + m.hintWidth),
                               double(kMinWidth), double(kHarmonyMaxWidth));
    return m;
}

// Takes the widest text over all bars with suggestions, so every row can use the same columns. The
// chosen chord counts too, which is why the measures are taken anew after each change.
HarmonyMasse harmonyMasse(const HarmonyDialogState& state, const CvStrings& strings) {
    int columns = 1;
    double chordWidth = 0;
    double candidateWidth = 0;
    const auto& akkorde = state.akkorde();
    for (auto it = akkorde.cbegin(); it != akkorde.cend(); ++it) {
        const QList<ChordGuess> sorted = state.sortiert(it.key(), it.value());
        columns = std::max(columns, static_cast<int>(sorted.size()));
        for (const ChordGuess& g : sorted)
            candidateWidth = std::max(candidateWidth, textWidth(g.chord, candidateStyle()));
        if (const std::optional<QString> chord = state.currentChord(it.key()))
            chordWidth = std::max(chordWidth, textWidth(*chord, chordStyle()));
    }
    // The percentage is measured by its widest value, so the buttons do not change width with the
    // numbers shown.
    return harmonyMasseFromWidths(columns, chordWidth, candidateWidth,
                                  textWidth(QStringLiteral("100 %"), percentStyle()),
                                  textWidth(strings.harmonyChainDiffers(), hintStyle()));
}

// The state is created before the first rebuild(), which reads it throughout, and so is the layout
// that receives the content. `settings` is kept by reference and must outlive the dialog.
HarmonyAnalysisDialog::HarmonyAnalysisDialog(AppSettingsScope& settings, AudioEngine* engine, SongPtr song,
                                             std::function<void(SongPtr)> apply, std::function<void()> cancel,
                                             QWidget* parent)
    : QWidget(parent), settings_(settings),
      state_(std::make_unique<HarmonyDialogState>(std::move(song), settings.controllerOf(), engine)),
      apply_(std::move(apply)), cancel_(std::move(cancel)) {
    setObjectName(QStringLiteral("HarmonyAnalysisDialog"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(24, 20, 24, 16);
    layout_->setSpacing(0);
    rebuild();
}

HarmonyAnalysisDialog::~HarmonyAnalysisDialog() {
    // However the dialog closes, nothing it previewed keeps sounding.
    state_.reset();
}

// The way for controls to change the state: the operation first, then the rebuild that shows its
// result. Changing the state without it leaves the old content on screen. The operation may belong
// to a control of the old content; as that is deleted later, it stays valid through the call.
void HarmonyAnalysisDialog::act(const std::function<void(HarmonyDialogState&)>& operation) {
    operation(*state_);
    rebuild();
}

// Also given to the settings scope as a callback, so it can run without a click. The order
// matters: the scroll position is read from the old content, the measures are taken before the new
// content is built, and the position is restored last.
void HarmonyAnalysisDialog::rebuild() {
    const AppSettings& s = settings_.of(this, [this] { rebuild(); });
    const CvStrings strings(s.language);
    const int scrollValue = scroll_ ? scroll_->verticalScrollBar()->value() : 0;
    if (content_) {
        // The old content may hold the control whose click is being handled: it goes after it.
        content_->hide();
        layout_->removeWidget(content_);
        content_->deleteLater();
    }
    // Both pointed into the old content. buildContent() sets them only when there are chord
    // suggestions, so without this they would be left pointing to deleted widgets.
    rows_ = nullptr;
    scroll_ = nullptr;
    // Must precede buildContent(), because addBarRows() passes these measures on to the rows.
    masse_ = harmonyMasse(*state_, strings);
    setFixedWidth(static_cast<int>(masse_.dialogWidth));
    content_ = buildContent(strings, s.useInternationalNoteNames);
    layout_->addWidget(content_);
    if (scroll_) {
        // Laid out now, so the scroll range is known before the old position is restored.
        scroll_->widget()->adjustSize();
        // The range is normally set when the layout runs, which is later; until then the bar would
        // hold the old value down to its old range. Rows 520 high in a viewport of 200 give 0 to
        // 320, and a former position of 400 ends at 320.
        scroll_->verticalScrollBar()->setRange(
            0, std::max(0, scroll_->widget()->height() - scroll_->viewport()->height()));
        scroll_->verticalScrollBar()->setValue(scrollValue);
    }
}

// Opening the help changes nothing in the state, so the click does not go through act(). The id is
// copied into the action and also names the button.
QWidget* HarmonyAnalysisDialog::helpButton(const QString& tip, const QString& helpId, QWidget* parent) {
    auto* button = new HarmonySignButton(
        HarmonySign::help, tip, [this, helpId] { showHelpBrowser(this, settings_, helpTargetFor(helpId)); },
        false, parent);
    button->setObjectName(QStringLiteral("HarmonyHelp_") + helpId);
    return button;
}

// There are three forms: without keys only a sentence, with keys but no chords the key section and
// a note, and otherwise everything. The effect and the buttons close all three, so the dialog can
// be left in each of them.
QWidget* HarmonyAnalysisDialog::buildContent(const CvStrings& strings, bool international) {
    HarmonyDialogState& st = *state_;
    auto* content = new QWidget(this);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    addTitle(v, content, strings);
    if (st.tonarten().isEmpty()) {
        QLabel* none =
            dialogTextLabel(strings.harmonyNoNotes(), {.color = CvColors::text(), .size = 12}, content);
        none->setObjectName(QStringLiteral("HarmonyNoNotes"));
        v->addWidget(none);
    } else {
        addKeySection(v, content, strings, international);
        v->addSpacing(6);
        v->addWidget(abschnitt(strings.harmonyChordSection(), content));
        if (st.akkorde().isEmpty()) {
            QLabel* l = dialogTextLabel(strings.harmonyNoChordSuggestions(), harmonyBodyStyle(), content);
            l->setObjectName(QStringLiteral("HarmonyNoChordSuggestions"));
            v->addWidget(l);
        } else {
            v->addWidget(dialogTextLabel(strings.harmonyPercentLegend(), harmonyBodyStyle(), content));
            addSwitches(v, content, strings);
            addBarRows(v, content, strings);
            addFillEmpty(v, content, strings);
        }
    }
    addEffectAndButtons(v, content, strings, international);
    return content;
}

void HarmonyAnalysisDialog::addTitle(QVBoxLayout* v, QWidget* content, const CvStrings& strings) {
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    QLabel* titleLabel =
        dialogTextLabel(strings.harmonyTitle(),
                        {.color = CvColors::text(), .size = 15, .weight = QFont::DemiBold}, content, false);
    titleLabel->setObjectName(QStringLiteral("HarmonyTitle"));
    title->addWidget(titleLabel);
    title->addWidget(helpButton(strings.harmonyHelpTip(), QStringLiteral("dialog.harmony"), content), 0,
                     Qt::AlignVCenter);
    title->addStretch(1);
    v->addLayout(title);
    v->addWidget(dialogTextLabel(strings.harmonyPickHint(), {.color = CvColors::textSecondary(), .size = 12},
                                 content));
}

// The keys to choose from, then where melody and chords disagree or the guess is in doubt.
void HarmonyAnalysisDialog::addKeySection(QVBoxLayout* v, QWidget* content, const CvStrings& strings,
                                          bool international) {
    HarmonyDialogState& st = *state_;
    v->addSpacing(6);
    v->addWidget(abschnitt(strings.harmonyKeySection(), content));
    for (const KeyGuess& key : st.tonarten()) {
        // Keys are compared by name, and without a chosen key no row is marked.
        const bool selected = st.tonart() && st.tonart()->keyName == key.keyName;
        // Zero means no statement about confidence; the row then gets an empty text and draws
        // none.
        const QString confidence =
            key.confidence > 0 ? strings.harmonyConfidenceWord(key.confidence) : QString();
        // The key is captured by value, because the loop's reference is gone by the time of the
        // click and the operation may change the list it came from.
        v->addWidget(new KeyRow(
            HarmonyDialogState::tonartName(strings, key.keyName, international), key.correlation, confidence,
            selected, [this, key] { act([key](HarmonyDialogState& s) { s.waehleTonart(key); }); }, content));
    }
    const HarmonyResult& r = st.ergebnis();
    const CvTextStyle doubtStyle{.color = CvColors::shortcutHint(), .size = 11};
    // Only one of the two notes is shown: a disagreement between melody and chords comes before
    // the single doubts. It needs both keys; if one is missing, the doubts get their turn.
    if (r.melodyKey && r.chordKey && r.melodyKey->keyName != r.chordKey->keyName) {
        QLabel* l =
            dialogTextLabel(strings.harmonyDisagree(
                                HarmonyDialogState::tonartName(strings, r.melodyKey->keyName, international),
                                HarmonyDialogState::tonartName(strings, r.chordKey->keyName, international)),
                            doubtStyle, content);
        l->setObjectName(QStringLiteral("HarmonyDisagree"));
        v->addWidget(l);
    } else if (!st.zweifel().isEmpty()) {
        QLabel* head = dialogTextLabel(strings.harmonyDoubtTitle(), doubtStyle, content);
        head->setObjectName(QStringLiteral("HarmonyDoubtTitle"));
        v->addWidget(head);
        for (const KeyDoubt& d : st.zweifel()) {
            QLabel* l = dialogTextLabel(HarmonyDialogState::zweifelText(strings, d), doubtStyle, content);
            l->setObjectName(QStringLiteral("HarmonyDoubt"));
            v->addWidget(l);
        }
    }
}

// The switches of the suggestions, each with its explanation when opened.
void HarmonyAnalysisDialog::addSwitches(QVBoxLayout* v, QWidget* content, const CvStrings& strings) {
    HarmonyDialogState& st = *state_;
    struct Switch {
        QString id;
        bool value;
        QString label;
        QString hint;
        std::function<void(HarmonyDialogState&)> action;
    };
    QList<Switch> switches;
    switches << Switch{QStringLiteral("kette"), st.kette(), strings.harmonyChain(),
                       strings.harmonyChainHint(), [](HarmonyDialogState& s) { s.schalteKette(); }};
    // The switch about notes concerns listening only, so it is left out where nothing can be
    // played. Its value is a static of HarmonyDialogState and not part of this dialog's state,
    // hence the unused argument.
    if (st.hasPreview()) {
        switches << Switch{
            QStringLiteral("noten"), HarmonyDialogState::mitNoten(), strings.harmonyWithNotes(),
            strings.harmonyWithNotesHint(),
            [](HarmonyDialogState&) { HarmonyDialogState::setMitNoten(!HarmonyDialogState::mitNoten()); }};
    }
    switches << Switch{QStringLiteral("septimen"), st.septimen(), strings.harmonySevenths(),
                       strings.harmonySeventhsHint(), [](HarmonyDialogState& s) { s.schalteSeptimen(); }};
    for (const Switch& sw : switches) {
        // The state remembers by id which explanations are open, so they stay open when a rebuild
        // replaces the rows.
        const bool open = st.offeneErklaerungen().contains(sw.id);
        const QString id = sw.id;
        // Both actions copy what they need, as the list of switches ends with this method.
        v->addWidget(new SwitchRow(
            sw.id, sw.value, sw.label, sw.hint, open, [this, action = sw.action] { act(action); },
            [this, id] { act([id](HarmonyDialogState& s) { s.schalteErklaerung(id); }); }, content));
        if (open) {
            QLabel* l = dialogTextLabel(sw.hint, {.color = CvColors::textSecondary(), .size = 10}, content);
            // The same indent as the row's label, so the explanation lines up under it.
            l->setContentsMargins(28, 0, 0, 0);
            l->setObjectName(QStringLiteral("HarmonyExplanation_") + sw.id);
            v->addWidget(l);
        }
    }
}

// Gives each bar's look to one HarmonyBarRows widget together with the actions for it. The actions
// receive the bar's index and read the state at the time of the click, not the looks copied here.
void HarmonyAnalysisDialog::addBarRows(QVBoxLayout* v, QWidget* content, const CvStrings& strings) {
    HarmonyDialogState& st = *state_;
    HarmonyBarRows::Actions actions;
    if (st.hasPreview()) {
        // Listening leaves the choices alone, so the rows are not rebuilt. Without a preview the
        // action stays empty.
        actions.listen = [this](int bar) { state_->hoere(bar, state_->hoerAkkord(bar)); };
    }
    actions.remove = [this](int bar) { act([bar](HarmonyDialogState& s) { s.leereAkkord(bar); }); };
    actions.choose = [this](int bar, const QString& chord) {
        // The choice is stored and then played at once, both before the rebuild. The chord is
        // copied, since it reaches the action only as a reference.
        act([bar, chord](HarmonyDialogState& s) {
            s.setzeAkkord(bar, chord);
            s.hoere(bar, chord);
        });
    };
    rows_ = new HarmonyBarRows(strings, std::move(actions));
    rows_->setObjectName(QStringLiteral("HarmonyBarRows"));
    QList<HarmonyRowLook> looks;
    for (const int bar : st.zeilenIndizes()) {
        HarmonyRowLook look;
        look.bar = bar;
        look.chord = st.currentChord(bar);
        look.cleared = st.geleerteTakte().contains(bar);
        // A bar without an entry gives an empty list here, so it still gets a row, only without
        // candidates.
        look.candidates = st.sortiert(bar, st.akkorde().value(bar));
        look.recommended = st.empfehlung(bar);
        look.differs = st.weichtAb(bar);
        looks << look;
    }
    // Uses the measures rebuild() has just taken from the same suggestions, so the number of
    // columns fits the candidates.
    rows_->setRows(std::move(looks), masse_);
    // At least three rows stay when the window cuts the dialog.
    auto* scroll = new DialogScrollArea(content, 3 * HarmonyBarRows::kRowHeight);
    scroll->setObjectName(QStringLiteral("HarmonyRowsScroll"));
    scroll->setContent(rows_);
    scroll_ = scroll;
    // The only part with a stretch: it takes the spare height and is the one to shrink when the
    // window is low.
    v->addWidget(scroll_, 1);
}

// The skipped bars' note and the button that fills the empty bars.
void HarmonyAnalysisDialog::addFillEmpty(QVBoxLayout* v, QWidget* content, const CvStrings& strings) {
    // The note and its help button appear only if bars were skipped; the fill button below is
    // there in either case.
    if (const int skipped = state_->uebersprungeneTakte(); skipped > 0) {
        auto* h = new QHBoxLayout;
        h->setSpacing(6);
        QLabel* l = dialogTextLabel(strings.harmonySkippedBars(skipped), harmonyBodyStyle(), content, false);
        l->setObjectName(QStringLiteral("HarmonySkipped"));
        h->addWidget(l);
        h->addWidget(helpButton(strings.harmonySkippedTip(), QStringLiteral("dialog.harmony.bars"), content));
        h->addStretch(1);
        v->addLayout(h);
    }
    auto* fill = new HarmonyKnopf(
        strings.harmonyFillEmpty(), [this] { act([](HarmonyDialogState& s) { s.fuelleLeere(); }); }, false,
        std::nullopt, std::nullopt, content);
    fill->setObjectName(QStringLiteral("HarmonyFill"));
    v->addWidget(fill, 0, Qt::AlignLeft);
    v->addWidget(dialogTextLabel(strings.harmonyFillEmptyHint(),
                                 {.color = CvColors::textTertiary(), .size = 10}, content));
}

// The sentence is made anew at every rebuild and so describes the choices as they stand.
void HarmonyAnalysisDialog::addEffectAndButtons(QVBoxLayout* v, QWidget* content, const CvStrings& strings,
                                                bool international) {
    v->addSpacing(6);
    QLabel* sentence = dialogTextLabel(state_->wirkungsSatz(strings, international),
                                       {.color = CvColors::text(), .size = 12}, content);
    sentence->setObjectName(QStringLiteral("HarmonyEffect"));
    v->addWidget(sentence);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new HarmonyKnopf(
        strings.lyricsFlyoutCancel(), [this] { cancel_(); }, false, std::nullopt, std::nullopt, content);
    cancel->setObjectName(QStringLiteral("HarmonyCancel"));
    buttons->addWidget(cancel);
    // The song is asked for at the click, so it holds the choices made up to then.
    auto* apply = new HarmonyKnopf(
        strings.harmonyApply(), [this] { apply_(state_->ergebnisSong()); }, true, std::nullopt, std::nullopt,
        content);
    apply->setObjectName(QStringLiteral("HarmonyApply"));
    buttons->addWidget(apply);
    v->addSpacing(4);
    v->addLayout(buttons);
}

// An empty optional means that nothing is to be changed: on cancel, on dismissal and also at once
// when there is no song. Apply answers with the new song. `settings` and `engine` are used by the
// open dialog and must outlive it. Without a context the height has no cap.
AsyncResult<std::optional<SongPtr>> showHarmonyAnalysisDialog(QWidget* context, AppSettingsScope& settings,
                                                              AudioEngine* engine, SongPtr song) {
    if (!song) {
        AsyncCompleter<std::optional<SongPtr>> none;
        none.complete(std::nullopt);
        return none.result();
    }
    ModalOptions options;
    options.name = QStringLiteral("HarmonyAnalysisLayer");
    return showModal<SongPtr>(
        context,
        [&settings, engine, song, context](const ModalReply<SongPtr>& reply) -> QWidget* {
            auto* dialog = new HarmonyAnalysisDialog(
                settings, engine, song, [reply](SongPtr result) { reply.answer(std::move(result)); },
                [reply] { reply.dismiss(); });
            // Never taller than the window: the bar rows scroll instead.
            if (context && context->window()) dialog->setMaximumHeight(context->window()->height() - 32);
            return dialog;
        },
        std::move(options));
}

} // namespace cv
