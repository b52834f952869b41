/*
 * Builds the top toolbar's scrolling row from the control and group tables of TopToolRules and
 * keeps it in step with the settings, the buses and the audio engine. Taps and choices run through
 * member pointers from the table into small handlers, which send a request, call the engine or
 * write a setting. Changes come back as notifications to refreshBound, which runs the table rules
 * bound to that source. The controls must exist before the first refresh, and setInputs replaces
 * all sources at once. Work that depends on the finished layout is put off through the frame
 * scheduler.
 */
#include "shell/top_toolbar.h"
#include "shell/top_toolbar_rows.h"

#include "audio/audio_engine.h"
#include "audio/midi_input.h"
#include "buses/edit_request_buses.h"
#include "buses/export_import_buses.h"
#include "buses/frame_scheduler.h"
#include "buses/song_info_bus.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "buses/zoom_controller.h"
#include "dialogs/help/help_controller.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "shell/metro_group.h"
#include "shell/toolbar_rules.h"
#include "theme/cv_colors.h"
#include "theme/cv_text_style.h"
#include "widgets/cv_icons.h"
#include "widgets/small_controls.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/toolbar_glyphs.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace cv {

namespace {

// A text of its own in the group, such as the "+" of the display switches.
class PlainText : public QWidget {
  public:
    // The size is fixed here from the text, rounded up so that a fractional width isn't cut, with
    // 12 pixels of room; a later change of font or text would need a new measurement.
    PlainText(const QString& text, QFont font, QWidget* parent)
        : QWidget(parent), text_(text), font_(std::move(font)) {
        const QFontMetricsF m(font_);
        setFixedSize(static_cast<int>(std::ceil(m.horizontalAdvance(text_))) + 12, 28);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(CvColors::textSecondary());
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    QString text_;
    QFont font_;
};

} // namespace

// The order matters: buildRow needs scroll_ and help_, and refresh needs the controls and the zoom
// header that buildRow creates.
CvTopToolbar::CvTopToolbar(AppSettingsScope& settings, FrameScheduler& frames, HelpController* help,
                           QWidget* parent)
    : QWidget(parent), settings_(settings), frames_(frames), help_(help) {
    setObjectName(QStringLiteral("CvTopToolbar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* outer = new QHBoxLayout(this);
    // The one pixel left free at the bottom is where paintEvent draws the border line.
    outer->setContentsMargins(0, 0, 0, 1);
    outer->setSpacing(0);
    leftAffordance_ = new CvScrollAffordance(
        false, [this] { scrollToEdge(false); }, std::nullopt, this);
    rightAffordance_ = new CvScrollAffordance(
        true, [this] { scrollToEdge(true); }, std::nullopt, this);
    // The affordances start closed, because recomputeAffordance touches them only when a scroll
    // flag changes.
    leftAffordance_->setFixedWidth(0);
    rightAffordance_->setFixedWidth(0);
    leftAffordance_->hide();
    rightAffordance_->hide();

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("TopToolbarScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is never narrower than its groups; wider, it keeps them at its start.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(leftAffordance_);
    outer->addWidget(scroll_, 1);
    outer->addWidget(rightAffordance_);

    buildRow();
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // Scrolling changes no geometry by itself, so the affordances can be checked at once. A new
    // range can arrive in the middle of a layout pass, and showing an affordance would change the
    // layout again, so that check waits for the frame.
    connect(bar, &QScrollBar::valueChanged, this, [this] { recomputeAffordance(); });
    connect(bar, &QScrollBar::rangeChanged, this,
            [this] { frames_.afterFrame(this, [this] { recomputeAffordance(); }); });
    if (help_) help_->registerArea(QStringLiteral("tt"), this);
    refresh();
    // Put off so that an engine handed over by setInputs before then still gets the stored
    // options; pushTransport does nothing without an engine.
    frames_.afterFrame(this, [this] { pushTransport(); });
}

// The listeners capture this and use members. QObject would drop the connections only in its own
// destructor, after those members are gone, so they are cut here.
CvTopToolbar::~CvTopToolbar() {
    for (const auto& c : listeners_)
        disconnect(c);
    if (scrollAnimation_) scrollAnimation_->stop();
}

// The row must already have a QHBoxLayout, as the cast is unchecked. The help id serves three
// times: as object name, as the key for group() and as the help area. The alignment is set after
// addWidget because the layout must contain the widget to find it.
QWidget* CvTopToolbar::addGroup(QWidget* row, const QString& helpId, QWidget* group) {
    group->setParent(row);
    group->setObjectName(helpId);
    row->layout()->addWidget(group);
    static_cast<QHBoxLayout*>(row->layout())->setAlignment(group, Qt::AlignVCenter);
    groups_.emplace_back(helpId, group);
    if (help_) help_->registerArea(helpId, group);
    return group;
}

// Returns the first group with this id, or null for an unknown one.
QWidget* CvTopToolbar::group(const QString& helpId) const {
    for (const auto& [id, widget] : groups_)
        if (id == helpId) return widget;
    return nullptr;
}

// The cast is unchecked: valid for the controls buildControl makes as a ToolbarButton, flyouts
// included, but not for TopControl::metro.
ToolbarButton* CvTopToolbar::button(TopControl id) const {
    return static_cast<ToolbarButton*>(controls_[static_cast<size_t>(id)]);
}

// Valid only for ids whose face has the flyout look; others were built as a different class.
FlyoutButton* CvTopToolbar::flyout(TopControl id) const {
    return static_cast<FlyoutButton*>(controls_[static_cast<size_t>(id)]);
}

MetroGroup* CvTopToolbar::metroGroup() const {
    return static_cast<MetroGroup*>(controls_[static_cast<size_t>(TopControl::metro)]);
}

// Makes one control from its table row. Fields left empty in the face are skipped, so the control
// keeps its own defaults, such as 12 for the font size when px is 0. The metronome group brings
// its own class and uses nothing from the face. row_ is only a first parent; buildRow moves the
// control into its group.
QWidget* CvTopToolbar::buildControl(TopControl id) {
    const TopControlRow& spec = TopToolRules::controlRows()[static_cast<size_t>(id)];
    const TopFace& face = spec.face;
    if (id == TopControl::metro) return new MetroGroup(row_);
    ToolbarButton* b = nullptr;
    if (face.look == TbLook::flyout) {
        auto* f = new FlyoutButton(face.flyoutWidth, row_);
        if (face.choices) f->setChoices(face.choices());
        // The member pointer is copied into the lambda, so the handler runs on this toolbar with
        // the chosen text.
        if (spec.select)
            f->setOnSelect([this, select = spec.select](const QString& v) { (this->*select)(v); });
        b = f;
    } else {
        b = new ToolbarButton(face.look, row_);
    }
    if (face.objectName) b->setObjectName(QString::fromLatin1(face.objectName));
    if (face.icon) b->setIcon(face.icon(), face.iconBox);
    if (face.label) b->setLabel(QString::fromUtf8(face.label));
    if (face.px > 0) b->setFontSize(face.px, face.weight);
    if (face.flipped) b->setFlipped(true);
    if (spec.tap) b->setOnTap([this, tap = spec.tap] { (this->*tap)(); });
    return b;
}

void CvTopToolbar::buildRow() {
    row_ = new QWidget;
    row_->setObjectName(QStringLiteral("TopToolbarRow"));
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // All controls are made before any group, since groups refer to them by id. controls_ is
    // indexed by TopControl, so the table must list its rows in enum order.
    for (size_t i = 0; i < controls_.size(); ++i) {
        Q_ASSERT(TopToolRules::controlRows()[i].id == TopControl(i));
        controls_[i] = buildControl(TopControl(i));
    }
    QFont plus = CvTextStyles::uiFont(14);
    plus.setWeight(QFont::Medium);
    for (const TopGroupRow& g : TopToolRules::groupRows()) {
        // After this step the group's parts stand in a row of their own (one control stands alone).
        QWidget* content = nullptr;
        // A group with a single part is taken to hold a control; its kind isn't looked at.
        if (g.parts.size() == 1) {
            content = controls_[static_cast<size_t>(g.parts.front().id)];
        } else {
            auto* partsRow = new QWidget(row_);
            partsRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            auto* partsLayout = new QHBoxLayout(partsRow);
            partsLayout->setContentsMargins(0, 0, 0, 0);
            partsLayout->setSpacing(0);
            for (const TopPart& p : g.parts) {
                QWidget* w = p.kind == TopPart::control ? controls_[static_cast<size_t>(p.id)]
                             : p.kind == TopPart::gap   ? toolbarGap(p.width, partsRow)
                             : p.kind == TopPart::shortSeparator
                                 ? toolbarSeparator(true, partsRow)
                                 : new PlainText(QStringLiteral("+"), plus, partsRow);
                // Takes controls out of row_, where buildControl put them; gaps, separators and
                // the plus already belong to partsRow.
                w->setParent(partsRow);
                partsLayout->addWidget(w, 0, Qt::AlignVCenter);
            }
            content = partsRow;
        }
        // A translated caption is a member pointer kept in items_ and filled in by each full
        // refresh, so it follows the language. A fixed caption is set once and stays.
        if (g.caption) {
            auto* it = new ToolbarItem(QString(), content, QString(), row_);
            items_.emplace_back(it, g.caption);
            addGroup(row_, QString::fromLatin1(g.helpId), it);
        } else if (g.fixedCaption) {
            addGroup(row_, QString::fromLatin1(g.helpId),
                     new ToolbarItem(QString::fromLatin1(g.fixedCaption), content, QString(), row_));
        } else {
            // The zoom column: its header above the flyout.
            auto* column = new QWidget(row_);
            column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            auto* columnLayout = new QVBoxLayout(column);
            columnLayout->setContentsMargins(0, 0, 0, 0);
            columnLayout->setSpacing(2);
            zoomHeader_ = new ToolbarCaption(QString(), column);
            content->setParent(column);
            columnLayout->addWidget(zoomHeader_);
            columnLayout->addWidget(content);
            addGroup(row_, QString::fromLatin1(g.helpId), column);
        }
        // Positive values are a gap in pixels and kSeparatorAfter asks for a line, so that marker
        // must not be positive; anything else puts the next group directly beside this one.
        if (g.after > 0) {
            layout->addWidget(toolbarGap(g.after, row_));
        } else if (g.after == kSeparatorAfter) {
            QWidget* s = toolbarSeparator(false, row_);
            layout->addWidget(s);
            layout->setAlignment(s, Qt::AlignVCenter);
        }
    }
    layout->addStretch(1);
    // Gives the row a minimum width equal to its contents. Without it the resizable scroll area
    // would squeeze the groups instead of scrolling them.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The scroll area takes ownership of the row here and also switches on its background fill, so
    // the fill has to be turned off after this call.
    scroll_->setWidget(row_);
    // The toolbar paints its own background; the scroll area would fill the row with the palette's.
    row_->setAutoFillBackground(false);
}

// The old connections are replaced before the refresh, so that what is shown and what is listened
// to belong to the same inputs.
void CvTopToolbar::setInputs(TopToolbarInputs inputs) {
    in_ = std::move(inputs);
    listen();
    refresh();
}

void CvTopToolbar::listen() {
    // Without this a second setInputs would leave the former sources refreshing the bar too.
    for (const auto& c : listeners_)
        disconnect(c);
    listeners_.clear();
    // Each notifier refreshes the controls bound to it, and only those.
    const auto onChange = [this](RequestBus* bus, unsigned source) {
        if (bus)
            listeners_.push_back(
                connect(bus, &RequestBus::changed, this, [this, source] { refreshBound(source); }));
    };
    // Each source is paired with the bit that the table rows carry in their sources mask. Null
    // sources are skipped. Inputs that only receive requests, such as barMutation and pdfExport,
    // need no listener.
    onChange(in_.zoom, ttZoom);
    onChange(in_.printMode, ttPrintMode);
    onChange(in_.songInfo, ttSongInfo);
    onChange(in_.chordNotesMode, ttChordNotes);
    onChange(in_.undoRedo, ttUndoRedo);
    onChange(in_.barsSelected, ttBarsSelected);
    if (in_.engine)
        listeners_.push_back(
            connect(in_.engine, &AudioEngine::changed, this, [this] { refreshBound(ttEngine); }));
    if (in_.midi)
        listeners_.push_back(
            connect(in_.midi, &MidiInputController::changed, this, [this] { refreshBound(ttMidi); }));
}

void CvTopToolbar::refresh() {
    refreshBound(~0u);
}

// Runs the rules whose sources share a bit with the argument: a zoom change passes ttZoom and
// leaves rows without that bit alone. ~0u stands for a full refresh, which runs every rule and
// sets the captions again.
void CvTopToolbar::refreshBound(unsigned sources) {
    using F = AppSettingsField;
    // The settings are read together with the fields the bar depends on and a callback for a full
    // refresh. A rule that reads a further setting needs its field in this list.
    const AppSettings& s = settings_.of(
        this,
        {F::globalModus, F::showNotationInModeA, F::showNotationInModeB, F::slashesActive,
         F::accidentalDisplayMode, F::printRowDensity, F::subdivisionsPerBeat, F::countInBars, F::metronomeOn,
         F::autoChordOn, F::instrumentPatch, F::language, F::schemeName, F::keyboardLayout},
        [this] { refresh(); });
    const CvStrings t(s.language);
    // Kept for playTapped, which starts playback with the values of the latest refresh.
    metronomeOn_ = s.metronomeOn;
    countInBars_ = s.countInBars;
    const bool all = sources == ~0u;
    if (all) {
        for (auto& [it, caption] : items_)
            it->setCaption((t.*caption)());
    }
    const TopToolView view{s, t, in_, *this, currentDisplaySwitches(s, in_)};
    for (size_t i = 0; i < controls_.size(); ++i) {
        const TopControlRow& spec = TopToolRules::controlRows()[i];
        if (all || (spec.sources & sources)) spec.rule(view, *controls_[i]);
    }

    // The controls repaint themselves when what they show changes; the bar behind them only when its
    // colours do (a refresh comes with every tab switch).
    const std::pair<QRgb, QRgb> look{CvColors::barBg().rgba(), CvColors::border().rgba()};
    if (look != paintedLook_) {
        paintedLook_ = look;
        update();
    }
    // The rules may have changed the width of controls, and the scroll range follows only after
    // the layout.
    frames_.afterFrame(this, [this] { recomputeAffordance(); });
}

QString CvTopToolbar::zoomHeader() const {
    return zoomHeader_->text();
}

void CvTopToolbar::barBackTapped() {
    if (in_.barMutation) in_.barMutation->request(BarMutationIntent::startTaktZurueck);
}

void CvTopToolbar::barForwardTapped() {
    if (in_.barMutation) in_.barMutation->request(BarMutationIntent::startTaktVor);
}

void CvTopToolbar::loopTapped() {
    if (in_.engine) in_.engine->setLoopEnabled(!in_.engine->loopEnabled());
}

void CvTopToolbar::arrangementTapped() {
    if (in_.engine) in_.engine->setRepeatPlayback(!in_.engine->repeatPlaybackOn());
}

void CvTopToolbar::instrumentTapped() {
    if (in_.onInstrumentTap) in_.onInstrumentTap();
}

void CvTopToolbar::undoTapped() {
    if (in_.undoRedo) in_.undoRedo->requestUndo();
}

void CvTopToolbar::redoTapped() {
    if (in_.undoRedo) in_.undoRedo->requestRedo();
}

// Reads the stored value rather than the button's state; any density other than expanded turns
// into expanded.
void CvTopToolbar::densityTapped() {
    auto& c = settings_.controllerOf();
    c.setPrintRowDensity(c.settings().printRowDensity == PrintRowDensity::expanded
                             ? PrintRowDensity::compact
                             : PrintRowDensity::expanded);
}

void CvTopToolbar::previewTapped() {
    if (in_.printMode) in_.printMode->toggle();
}

void CvTopToolbar::pdfTapped() {
    if (in_.pdfExport) in_.pdfExport->requestExport();
}

// The flyout hands over only a text, so the mode is found by comparing labels in the current
// language. A text that matches none changes nothing.
void CvTopToolbar::selectMidiMode(const QString& label) {
    if (!in_.midi) return;
    const CvStrings s = CvStrings::of(settings_);
    for (MidiInputMode mode : kTopMidiModes) {
        if (s.labelForMidiInputMode(mode) == label) {
            in_.midi->setMode(mode);
            return;
        }
    }
}

// A choice that is no integer is dropped, and so is any choice while no song info bus is set.
void CvTopToolbar::selectBarsPerLine(const QString& choice) {
    if (auto n = barsPerLineFromChoice(choice); n && in_.songInfo) in_.songInfo->requestBarsPerLineUpdate(*n);
}

void CvTopToolbar::selectGrid(const QString& label) {
    settings_.controllerOf().setSubdivisionsPerBeat(subdivisionsFromRasterLabel(label));
}

// Copies the stored metronome, count-in and chord settings into the engine. The engine's flags are
// mutes, so the settings go in negated: autoChordOn false mutes the chords.
void CvTopToolbar::pushTransport() {
    if (!in_.engine) return;
    const AppSettings& s = settings_.controllerOf().settings();
    in_.engine->setTransportOptions(s.metronomeOn, s.countInBars);
    in_.engine->setChordsMuted(!s.autoChordOn);
    in_.engine->metronomeMuted = !s.metronomeOn;
}

void CvTopToolbar::playTapped() {
    AudioEngine* engine = in_.engine;
    if (!engine) return;
    if (engine->isPlaying()) {
        // An active note edit is cancelled before the engine stops, and only when a tap ends
        // playback; starting leaves it alone.
        if (in_.noteEdit && in_.noteEdit->active()) in_.noteEdit->cancel();
        engine->stop();
        return;
    }
    // Recording always plays the clicks.
    const bool record = in_.midi && in_.midi->mode() == MidiInputMode::record;
    // With the metronome off and MIDI in record mode the first argument is still true; the stored
    // setting isn't changed.
    engine->play(metronomeOn_ || record, countInBars_);
}

// The new value is worked out once, then stored and sent to the engine directly, so the sound
// follows even though a refresh only updates the controls. Without an engine the setting is still
// saved.
void CvTopToolbar::chordAudioTapped() {
    auto& c = settings_.controllerOf();
    const bool on = !c.settings().autoChordOn;
    c.setAutoChordOn(on);
    if (in_.engine) in_.engine->setChordsMuted(!on);
}

void CvTopToolbar::modeLetterTapped() {
    auto& c = settings_.controllerOf();
    if (c.settings().globalModus == SongModus::modeB) {
        c.setGlobalModus(SongModus::modeA);
        return;
    }
    // Entering mode B always turns its notation on, and does so before the mode changes, so a
    // refresh between the two calls never meets mode B with its notation hidden. Going back to
    // mode A leaves both notation flags as they are.
    c.setShowNotationInModeB(true);
    c.setGlobalModus(SongModus::modeB);
}

namespace {

// Writes the same flag that notationShown reads for the current mode, so the mode must be settled
// before the call.
void setCurrentModeNotation(AppSettingsController& c, bool on) {
    if (c.settings().globalModus == SongModus::modeB) {
        c.setShowNotationInModeB(on);
    } else {
        c.setShowNotationInModeA(on);
    }
}

} // namespace

void CvTopToolbar::notationTapped() {
    auto& c = settings_.controllerOf();
    // While slashes are active the notation switch looks off whatever its flag says. A tap
    // therefore means "show notation": with slashes on and the flag already true, a plain toggle
    // would hide it.
    if (c.settings().slashesActive) {
        c.setSlashesActive(false);
        setCurrentModeNotation(c, true);
        return;
    }
    setCurrentModeNotation(c, !notationShown(c.settings()));
}

// Any mode other than triad goes to triad, so the first tap always leads there.
void CvTopToolbar::chordDisplayTapped() {
    if (!in_.songInfo) return;
    in_.songInfo->requestAutoChordNotesModeUpdate(
        in_.songInfo->autoChordNotesMode() == AutoChordNotesMode::triad ? AutoChordNotesMode::root
                                                                        : AutoChordNotesMode::triad);
}

void CvTopToolbar::slashesTapped() {
    auto& c = settings_.controllerOf();
    if (c.settings().slashesActive) {
        c.setSlashesActive(false);
        return;
    }
    // Slashes replace the notation of the current mode. Switching them off again doesn't bring it
    // back; that takes a tap on the notation switch.
    c.setSlashesActive(true);
    setCurrentModeNotation(c, false);
}

void CvTopToolbar::accidentalTapped() {
    auto& c = settings_.controllerOf();
    c.setAccidentalDisplayMode(c.settings().accidentalDisplayMode == AccidentalDisplayMode::keyBased
                                   ? AccidentalDisplayMode::chordBased
                                   : AccidentalDisplayMode::keyBased);
    // The new mode is read out at once.
    QPointer<ToolbarButton> button(accidentalButton());
    frames_.afterFrame(this, [button] {
        if (button && button->isVisible())
            QToolTip::showText(button->mapToGlobal(QPoint(0, button->height())), button->toolTip(), button);
    });
}

// The fit-width text is tried first because it is translated and holds no number to parse. A text
// that is neither leaves before the refresh.
void CvTopToolbar::selectZoom(const QString& label) {
    if (!in_.zoom) return;
    if (label == CvStrings::of(settings_).zoomFitWidth()) {
        in_.zoom->fitWidth();
    } else if (const std::optional<double> z = zoomFromLabel(label)) {
        in_.zoom->setZoom(*z);
    } else {
        return;
    }
    refresh();
}

void CvTopToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CvColors::barBg());
    p.fillRect(QRect(0, height() - 1, width(), 1), CvColors::border());
}

void CvTopToolbar::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The scroll bar's range is settled only after the layout that follows the resize.
    frames_.afterFrame(this, [this] { recomputeAffordance(); });
}

// One pixel of slack at each end keeps an affordance from showing for a rounding remainder: with a
// range of 0 to 300, value 1 counts as the left end and 299 as the right end.
void CvTopToolbar::recomputeAffordance() {
    const QScrollBar* bar = scroll_->horizontalScrollBar();
    const bool known = bar->maximum() >= bar->minimum();
    const bool left = known && bar->value() > bar->minimum() + 1;
    const bool right = known && bar->value() < bar->maximum() - 1;
    // Opening or closing an affordance changes the viewport width and so the range, which leads
    // back here. Leaving when nothing changed ends that circle.
    if (left == canScrollLeft_ && right == canScrollRight_) return;
    canScrollLeft_ = left;
    canScrollRight_ = right;
    leftAffordance_->setFixedWidth(left ? 22 : 0);
    leftAffordance_->setVisible(left);
    rightAffordance_->setFixedWidth(right ? 22 : 0);
    rightAffordance_->setVisible(right);
}

// The run aims at the edge as it stands at the start. If that is 300 and the left affordance then
// takes 22 pixels, the end moves to 322, and a shorter follow-up run covers the rest.
void CvTopToolbar::scrollToEdge(bool toEnd, int followUp) {
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // A run stopped before its end emits no finished signal, so the old one can't start a
    // follow-up against the new direction.
    if (scrollAnimation_) scrollAnimation_->stop();
    const int target = toEnd ? bar->maximum() : bar->minimum();
    auto* animation = new QVariantAnimation(this);
    scrollAnimation_ = animation;
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->setDuration(followUp == 0 ? 260 : 120);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    // The row may have changed its width meanwhile: at most two follow-up runs catch up.
    connect(animation, &QVariantAnimation::finished, this, [this, toEnd, followUp] {
        QScrollBar* b = scroll_->horizontalScrollBar();
        const int again = toEnd ? b->maximum() : b->minimum();
        if (followUp < 2 && std::abs(b->value() - again) > 0) scrollToEdge(toEnd, followUp + 1);
    });
    // The animation deletes itself once it stops, whether it reached its end or was interrupted.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace cv
