/*
 * Builds the toolbar's button column from one table and keeps the buttons in step with the tool
 * controllers. State flows to the view through refreshBound, where each row's fill rule turns
 * settings, texts and controller state into the inputs of its button. Taps, flyout choices and
 * actions from the tools bus flow back into methods that switch controllers, whose change signals
 * repaint the buttons bound to them. Controllers arrive through setInputs and may be null, so they
 * are tested before use. Starting a placement from another tool first cancels the others, and that
 * order matters because cancelling also stops the controller about to start.
 */
#include "shell/song_toolbar.h"

#include "dialogs/help/help_controller.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "shell/notes_flyout.h"
#include "shell/section_label_popup.h"
#include "shell/song_toolbar_glyphs.h"
#include "shell/transient_message_bar.h"
#include "theme/cv_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace cv {

namespace {

// Passed to settings_.of in refreshBound together with a refresh callback; a fill rule that comes
// to read another setting needs its field added here.
const AppSettingsFields kReads{AppSettingsField::globalModus,
                               AppSettingsField::showShortcutHints,
                               AppSettingsField::activeNoteValue,
                               AppSettingsField::activeTupletRatio,
                               AppSettingsField::subdivisionsPerBeat,
                               AppSettingsField::noteInputScheme,
                               AppSettingsField::language,
                               AppSettingsField::schemeName};

// The 4 px strip along the right edge: a horizontal drag changes the column's width.
class WidthStrip : public QWidget {
  public:
    // dragBy is called without a test, so it must not be empty.
    WidthStrip(std::function<void(double)> dragBy, QWidget* parent)
        : QWidget(parent), dragBy_(std::move(dragBy)) {
        setCursor(Qt::SplitHCursor);
        setObjectName(QStringLiteral("SongToolbarResize"));
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Global coordinates are needed because the strip moves with the edge it drags; a local
        // position would shift with each change of width.
        if (e->button() == Qt::LeftButton) last_ = e->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // An empty last_ means that no drag with the left button is under way.
        if (!last_) return;
        const double x = e->globalPosition().x();
        // Reports steps, not the total: positions 500, 503 and 501 give +3 and then -2.
        dragBy_(x - *last_);
        last_ = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override { last_.reset(); }

  private:
    std::function<void(double)> dragBy_;
    std::optional<double> last_;
};

CvMenuEntry<QString> textRow(const char* value, const QString& label) {
    return {.value = QString::fromLatin1(value), .label = label};
}

// The keys must equal the row values in jumpFlyout; a row whose value is not found here activates
// nothing.
const std::map<QString, MarkerKind>& jumpKinds() {
    static const std::map<QString, MarkerKind> kinds{{QStringLiteral("dc"), MarkerKind::daCapo},
                                                     {QStringLiteral("dc-fine"), MarkerKind::daCapoFine},
                                                     {QStringLiteral("dc-coda"), MarkerKind::daCapoCoda},
                                                     {QStringLiteral("ds"), MarkerKind::dalSegno},
                                                     {QStringLiteral("ds-fine"), MarkerKind::dalSegnoFine},
                                                     {QStringLiteral("ds-coda"), MarkerKind::dalSegnoCoda},
                                                     {QStringLiteral("to-coda"), MarkerKind::toCoda},
                                                     {QStringLiteral("fine"), MarkerKind::fine}};
    return kinds;
}

std::vector<CvMenuEntry<QString>> jumpFlyout(const CvStrings& t) {
    return {textRow("dc", QStringLiteral("D.C.")),
            textRow("dc-fine", QStringLiteral("D.C. al Fine")),
            textRow("dc-coda", QStringLiteral("D.C. al Coda")),
            CvMenuEntry<QString>::divider(),
            textRow("ds", QStringLiteral("D.S.")),
            textRow("ds-fine", QStringLiteral("D.S. al Fine")),
            textRow("ds-coda", QStringLiteral("D.S. al Coda")),
            CvMenuEntry<QString>::divider(),
            textRow("to-coda", QStringLiteral("To Coda")),
            textRow("fine", t.dcFine())};
}

// The values double and final are read back by the onSelect rule of st.strich, so both places must
// change together.
std::vector<CvMenuEntry<QString>> barlineFlyout(const CvStrings& t) {
    CvMenuEntry<QString> dbl{.value = QStringLiteral("double"),
                             .label = t.strichDouble(),
                             .leading = strichFlyoutGlyph(StrichGlyphKind::doubleBar)};
    dbl.rowHeight = 36;
    CvMenuEntry<QString> fin{.value = QStringLiteral("final"),
                             .label = t.strichFinal(),
                             .leading = strichFlyoutGlyph(StrichGlyphKind::finalBar)};
    fin.rowHeight = 36;
    return {dbl, fin};
}

// What a button's rules read: the settings, the texts, the tab's controllers and the column.
struct SongToolView {
    // The view holds references to locals of refreshBound and ends with that call. The callbacks
    // made from it outlive it, so they capture a copy of self and never the view or its
    // references.
    const AppSettings& s;
    const CvStrings& t;
    const SongToolbarInputs& in;
    QPointer<CvSongToolbar> self;
    bool sectionPopupOpen;

    // True for the given kind alone, so that of the buttons sharing the one marker controller just
    // the matching one lights up.
    bool placing(MarkerKind k) const {
        const MarkerPlaceController* m = in.markerPlace;
        return m && m->state() == MarkerPlaceState::placing && m->kind() == k;
    }
    bool chordNotes() const { return in.chordNotesMode && in.chordNotesMode->value(); }
    // Looks up the bus when the callback runs, not when it is made, so a tap reaches the bus that
    // is set at that moment and does nothing once the toolbar is gone.
    std::function<void()> post(SongToolAction a) const {
        return [self = self, a] {
            if (self && self->inputs().songTools) self->inputs().songTools->request(a);
        };
    }
    std::function<void()> run(void (CvSongToolbar::*action)()) const {
        return [self = self, action] {
            if (self) (self.data()->*action)();
        };
    }
    std::function<void()> toggle(MarkerKind k) const {
        return [self = self, k] {
            if (self) self->toggleMarker(k);
        };
    }
    // Makes a flyout's onSelect from a lookup. When kindOf finds no kind for the chosen value,
    // activateMarker is not called and the running tools stay as they are.
    std::function<void(const QString&)>
    activateFrom(std::function<std::optional<MarkerKind>(const QString&)> kindOf) const {
        return [self = self, kindOf = std::move(kindOf)](const QString& v) {
            if (!self) return;
            if (const std::optional<MarkerKind> k = kindOf(v)) self->activateMarker(*k);
        };
    }
};

// The notifiers a button's rules read; a change of one repaints the buttons bound to it.
enum StSource : unsigned {
    // For rows whose rule reads no notifier; they are refilled by a full refresh alone.
    stNone = 0,
    stVolta = 1u << 0,
    stSection = 1u << 1,
    stTextTool = 1u << 2,
    stNoteEdit = 1u << 3,
    stChordNotes = 1u << 4,
    stMarkerPlace = 1u << 5,
    stCutMode = 1u << 6,
    // No controller stands behind this bit: openSectionPopup passes it itself when its popup opens
    // and when it closes.
    stSectionPopup = 1u << 7,
};

// One button of the column: its help id, icon and shortcut letter, the notifiers it is bound to, and
// its rule for label, tooltip, enabled and active look and what a tap or a choice does.
struct SongToolRow {
    const char* helpId;
    StIcon icon;
    const char* letter;
    bool separatorAfter;
    // Must name each notifier that fill reads, or the button keeps its old look when that notifier
    // changes.
    unsigned sources;
    // A plain function pointer, so the rules in the table cannot capture anything; what they need
    // comes through the view.
    void (*fill)(const SongToolView&, StBtnInputs&);
};

// The order here is the order in the column, and refreshBound pairs row i with rowButtons_[i].
const SongToolRow kSongToolRows[] = {
    {"st.lyrics", StIcon::lyrics, "l", true, stNone,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stLyrics();
         b.tooltip = v.t.tooltipLyrics();
         // Posted on the bus instead of being handled here: onToolsBusChanged has no case for
         // lyrics, and the same holds for noteEdit, scissors and text.
         b.onTap = v.post(SongToolAction::lyrics);
     }},
    {"st.noten", StIcon::notes, "n", false, stChordNotes | stMarkerPlace,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stNoten();
         b.tooltip = v.t.tooltipNoten();
         b.disabled = v.chordNotes();
         b.preOpen = v.run(&CvSongToolbar::cancelAllTools);
         // The tick on the no-chord row comes from the marker controller, which is why this row is
         // also bound to stMarkerPlace.
         b.flyout = buildNotenFlyoutEntries(v.s, v.t, v.placing(MarkerKind::noChord));
         b.flyoutRight = buildRasterFlyoutEntries(v.s);
         b.headingLeft = v.t.notenPopupColumnNote();
         b.headingRight = v.t.notenPopupColumnRaster();
         b.onSelect = [self = v.self](const QString& value) {
             if (self) self->chooseNotenFlyoutRow(value);
         };
     }},
    {"st.kompass", StIcon::compass, "k", true, stChordNotes | stNoteEdit,
     [](const SongToolView& v, StBtnInputs& b) {
         const bool modeB = v.s.globalModus == SongModus::modeB;
         b.label = v.t.stNoteEdit();
         // Outside mode B the tooltip gives the reason why the button is disabled; while chord
         // notes disable it in mode B, the usual tooltip stays.
         b.tooltip = modeB ? v.t.tooltipNoteEdit() : v.t.noteEditModeNeedsModeB();
         b.disabled = v.chordNotes() || !modeB;
         b.active = v.in.noteEdit && v.in.noteEdit->active();
         b.onTap = v.post(SongToolAction::noteEdit);
     }},
    {"st.wdh", StIcon::repeat, "r", false, stMarkerPlace,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stWdh();
         b.tooltip = v.t.tooltipWdh();
         // One button stands for both repeat marks, so either placement lights it.
         b.active = v.placing(MarkerKind::wdhStart) || v.placing(MarkerKind::wdhEnd);
         b.onTap = v.run(&CvSongToolbar::handleWdhShortcut);
     }},
    {"st.section", StIcon::section, "a", false, stSection | stSectionPopup,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stSection();
         b.tooltip = v.t.tooltipSection();
         // Stays lit from the opening of the popup through the placing of the chosen label.
         b.active =
             (v.in.section && v.in.section->state() == SectionModeState::placing) || v.sectionPopupOpen;
         b.onTap = v.run(&CvSongToolbar::openSectionPopup);
     }},
    {"st.volta", StIcon::volta, "v", true, stVolta,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = QStringLiteral("Volta");
         // Set before the tooltip, which depends on it.
         b.active = v.in.volta && v.in.volta->state() != VoltaModeState::idle;
         b.tooltip = b.active ? v.t.tooltipVoltaActive() : v.t.tooltipVoltaInactive();
         b.onTap = v.run(&CvSongToolbar::toggleVoltaMode);
     }},
    {"st.dacapo", StIcon::jump, "d", false, stNone,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = QStringLiteral("Da Capo");
         b.tooltip = v.t.tooltipDaCapo();
         b.preOpen = v.run(&CvSongToolbar::cancelAllTools);
         b.flyout = jumpFlyout(v.t);
         b.onSelect = v.activateFrom([](const QString& value) -> std::optional<MarkerKind> {
             const auto it = jumpKinds().find(value);
             if (it == jumpKinds().end()) return std::nullopt;
             return it->second;
         });
     }},
    {"st.segno", StIcon::segno, "e", false, stMarkerPlace,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = QStringLiteral("Segno");
         b.tooltip = v.t.tooltipSegno();
         b.active = v.placing(MarkerKind::segno);
         b.onTap = v.toggle(MarkerKind::segno);
     }},
    {"st.coda", StIcon::coda, "o", true, stMarkerPlace,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = QStringLiteral("Coda");
         b.tooltip = v.t.tooltipCoda();
         b.active = v.placing(MarkerKind::coda);
         b.onTap = v.toggle(MarkerKind::coda);
     }},
    {"st.strich", StIcon::barline, "i", false, stNone,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stStrich();
         b.tooltip = v.t.tooltipStrich();
         b.preOpen = v.run(&CvSongToolbar::cancelAllTools);
         b.flyout = barlineFlyout(v.t);
         b.onSelect = v.activateFrom([](const QString& value) -> std::optional<MarkerKind> {
             if (value == QStringLiteral("double")) return MarkerKind::strichDouble;
             if (value == QStringLiteral("final")) return MarkerKind::strichFinal;
             return std::nullopt;
         });
     }},
    {"st.timesig", StIcon::timeSig, "w", true, stMarkerPlace,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stTimeSig();
         b.tooltip = v.t.tooltipTimeSig();
         b.active = v.placing(MarkerKind::timeSig);
         b.onTap = v.toggle(MarkerKind::timeSig);
     }},
    {"st.scissors", StIcon::scissors, "c", false, stCutMode,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stScissors();
         b.tooltip = v.t.tooltipScissors();
         b.active = v.in.cutMode && v.in.cutMode->active();
         b.onTap = v.post(SongToolAction::scissors);
     }},
    {"st.text", StIcon::text, "t", false, stTextTool,
     [](const SongToolView& v, StBtnInputs& b) {
         b.label = v.t.stText();
         b.tooltip = v.t.tooltipText();
         b.active = v.in.textTool && v.in.textTool->active();
         b.onTap = v.post(SongToolAction::text);
     }},
};

} // namespace

CvSongToolbar::CvSongToolbar(AppSettingsScope& settings, TimerSource& timers, HelpController* help,
                             QWidget* parent)
    : QWidget(parent), settings_(settings), timers_(timers), help_(help) {
    setObjectName(QStringLiteral("CvSongToolbar"));
    setAttribute(Qt::WA_Hover);
    setFixedWidth(int(width_));
    if (help_) help_->registerArea(QStringLiteral("st"), this);
    // build has to come first, since refresh indexes the buttons that it creates.
    build();
    refresh();
}

CvSongToolbar::~CvSongToolbar() {
    detach();
    // The popup is anchored to a button of this column, so it is closed while that button still
    // exists.
    if (closeSectionPopup_) closeSectionPopup_();
}

void CvSongToolbar::build() {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // Keeps the scroll area and its content transparent, so that the background painted in
    // paintEvent shows through.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    for (const SongToolRow& row : kSongToolRows) {
        auto* b = new StBtn(timers_, column_);
        const QString id = QString::fromLatin1(row.helpId);
        b->setObjectName(id);
        layout->addWidget(b);
        // Each button is kept twice: by help id for lookups from actions, and by position for the
        // refill in table order.
        buttons_[id] = b;
        rowButtons_.push_back(b);
        if (help_) help_->registerArea(id, b);
        if (row.separatorAfter) layout->addWidget(new StSep(column_));
    }
    // Takes up spare height, so the buttons stay together at the top of a tall window.
    layout->addStretch();
    scroll_->setWidget(column_);
    strip_ = new WidthStrip([this](double dx) { dragWidthBy(dx); }, this);
}

void CvSongToolbar::resizeEvent(QResizeEvent*) {
    // Leaves the last pixel column free for the border line from paintEvent. At a width of 60 the
    // scroll area covers x = 0 to 58 and the drag strip lies over x = 56 to 59.
    scroll_->setGeometry(0, 0, width() - 1, height());
    strip_->setGeometry(width() - 4, 0, 4, height());
    strip_->raise();
}

void CvSongToolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CvColors::songToolbarBg());
    p.fillRect(QRect(width() - 1, 0, 1, height()), CvColors::border());
}

void CvSongToolbar::dragWidthBy(double dx) {
    const double next = std::clamp(width_ + dx, kMinWidth, kMaxWidth);
    if (next == width_) return;
    // The width is kept as a fraction and rounded for the widget alone, so slow drags add up: from
    // a whole width within the limits, two steps of 0.3 px give 0.6 and move the edge by one
    // pixel.
    width_ = next;
    setFixedWidth(int(std::lround(width_)));
}

void CvSongToolbar::enterEvent(QEnterEvent*) {
    // The shortcut letters show while the pointer is over the column, so entering and leaving
    // refill the buttons.
    if (hovered_) return;
    hovered_ = true;
    refresh();
}

void CvSongToolbar::leaveEvent(QEvent*) {
    if (!hovered_) return;
    hovered_ = false;
    refresh();
}

StBtn* CvSongToolbar::button(const QString& helpId) const {
    const auto it = buttons_.find(helpId);
    return it == buttons_.end() ? nullptr : it->second;
}

// Inputs ----------------------------------------------------------------------------------------

void CvSongToolbar::detach() {
    for (const QMetaObject::Connection& c : std::as_const(listeners_))
        disconnect(c);
    listeners_.clear();
}

void CvSongToolbar::attach() {
    // Dropping the old connections first keeps a repeated setInputs from leaving slots on former
    // controllers or connecting one twice.
    detach();
    // Each notifier repaints the buttons bound to it, and only those.
    const auto listen = [this](RequestBus* bus, unsigned source) {
        // A missing controller is skipped; its buttons then show what their rules give for null.
        if (bus)
            listeners_ << connect(bus, &RequestBus::changed, this, [this, source] { refreshBound(source); });
    };
    listen(in_.volta, stVolta);
    listen(in_.section, stSection);
    listen(in_.textTool, stTextTool);
    listen(in_.noteEdit, stNoteEdit);
    listen(in_.markerPlace, stMarkerPlace);
    listen(in_.cutMode, stCutMode);
    listen(in_.chordNotesMode, stChordNotes);
    // This bus carries requests and not button state, so its changes lead to actions and not to a
    // repaint.
    if (in_.songTools)
        listeners_ << connect(in_.songTools, &RequestBus::changed, this, &CvSongToolbar::onToolsBusChanged);
}

void CvSongToolbar::setInputs(SongToolbarInputs inputs) {
    // The new inputs must be stored before attach reads them, and the refresh afterwards shows
    // their present state, since the connections report later changes only.
    in_ = inputs;
    attach();
    refresh();
}

// Modes -----------------------------------------------------------------------------------------

void CvSongToolbar::cancelAllTools() {
    // The controllers name their ending differently, and the section's is complete. The
    // chord-notes mode is not among these tools and stays as it is.
    if (in_.volta) in_.volta->cancel();
    if (in_.section) in_.section->complete();
    if (in_.textTool) in_.textTool->cancel();
    if (in_.markerPlace) in_.markerPlace->deactivate();
    if (in_.noteEdit) in_.noteEdit->cancel();
    if (in_.cutMode) in_.cutMode->deactivate();
}

void CvSongToolbar::activateMarker(MarkerKind kind) {
    // Cancelling also deactivates markerPlace, so doing it after the activation would end the new
    // placement at once.
    cancelAllTools();
    if (in_.markerPlace) in_.markerPlace->activate(kind);
}

void CvSongToolbar::toggleMarker(MarkerKind kind) {
    // The same kind again switches the placement off, while another kind replaces it: with coda
    // being placed, toggling segno goes on to activate segno.
    if (in_.markerPlace && in_.markerPlace->state() == MarkerPlaceState::placing &&
        in_.markerPlace->kind() == kind) {
        in_.markerPlace->deactivate();
        return;
    }
    activateMarker(kind);
}

void CvSongToolbar::toggleVoltaMode() {
    if (!in_.volta) return;
    if (in_.volta->state() == VoltaModeState::idle) {
        // Has to come before activate, because it cancels the volta controller as well.
        cancelAllTools();
        in_.volta->activate();
    } else {
        in_.volta->cancel();
    }
}

void CvSongToolbar::handleWdhShortcut() {
    MarkerPlaceController* m = in_.markerPlace;
    if (!m) return;
    const bool placing = m->state() == MarkerPlaceState::placing;
    // During a repeat placement each call flips between start and end directly, without going
    // through cancelAllTools.
    if (placing && m->kind() == MarkerKind::wdhStart) {
        m->activate(MarkerKind::wdhEnd);
    } else if (placing && m->kind() == MarkerKind::wdhEnd) {
        m->activate(MarkerKind::wdhStart);
    } else {
        // A fresh start takes up the opposite of the last repeat kind: after wdhStart it places
        // wdhEnd, and after anything else wdhStart.
        activateMarker(m->lastRepeatKind() == MarkerKind::wdhStart ? MarkerKind::wdhEnd
                                                                   : MarkerKind::wdhStart);
    }
}

void CvSongToolbar::openSectionPopup() {
    if (closeSectionPopup_) {
        // Calls a copy, because closing can lead to the completion below, which clears the member
        // while the function would still be running.
        const auto close = closeSectionPopup_;
        close();
        return;
    }
    // With a label already being placed, the call ends that placement and opens no popup.
    if (in_.section && in_.section->state() == SectionModeState::placing) {
        in_.section->complete();
        return;
    }
    cancelAllTools();
    StBtn* anchor = button(QStringLiteral("st.section"));
    if (!anchor || !anchor->isVisible()) return;
    // Puts the popup 4 px to the right of the button, level with its top, in the window
    // coordinates that openSectionLabelPopup expects.
    const QPoint at = anchor->mapTo(window(), QPoint(anchor->width() + 4, 0));
    QPointer<CvSongToolbar> self(this);
    openSectionLabelPopup(anchor, at, [self](std::function<void()> close) {
        if (!self) return;
        // The stored close action doubles as the sign that the popup is open; refreshBound reads
        // it for the button's active look.
        self->closeSectionPopup_ = std::move(close);
        self->refreshBound(stSectionPopup);
    }).then(this, [self](const std::optional<QString>& chosen) {
        if (!self) return;
        // Cleared before the refresh so that the button no longer counts the popup as open. A
        // popup dismissed without a choice yields no value, and the section mode is then not
        // activated.
        self->closeSectionPopup_ = nullptr;
        self->refreshBound(stSectionPopup);
        if (chosen && self->in_.section) self->in_.section->activate(*chosen);
    });
}

void CvSongToolbar::tapFlyoutButton(const QString& helpId) {
    StBtn* b = button(helpId);
    if (b && b->isVisible()) b->openFlyout();
}

void CvSongToolbar::showTieMessage(const QString& text) {
    // The window's message bar, when it has one.
    if (auto* bar = window()->findChild<TransientMessageBar*>())
        bar->showMessage(text, std::chrono::seconds(8));
}

void CvSongToolbar::onToolsBusChanged() {
    SongToolsBus* bus = in_.songTools;
    if (!bus || !bus->pending()) return;
    // Copied by value, because take clears the pending action before the switch reads it.
    const SongToolAction action = *bus->pending();
    // Actions meant for another taker stay pending on the bus, so this test has to come before
    // take.
    if (takerOf(action) != SongToolTaker::songToolbar) return;
    bus->take(); // cleared without notifying: each action is taken once
    switch (action) {
    case SongToolAction::noten:
        cancelAllTools();
        tapFlyoutButton(QStringLiteral("st.noten"));
        break;
    case SongToolAction::wdh:
        // The repeat, volta and marker actions work on controllers alone and so run even when the
        // button is hidden, unlike those that open a flyout or popup.
        handleWdhShortcut();
        break;
    case SongToolAction::section:
        // Tested before the call, so that a hidden button leaves the running tools untouched;
        // openSectionPopup itself would cancel them first.
        if (StBtn* b = button(QStringLiteral("st.section")); b && b->isVisible()) openSectionPopup();
        break;
    case SongToolAction::volta:
        toggleVoltaMode();
        break;
    case SongToolAction::daCapo:
        cancelAllTools();
        tapFlyoutButton(QStringLiteral("st.dacapo"));
        break;
    case SongToolAction::segno:
        toggleMarker(MarkerKind::segno);
        break;
    case SongToolAction::coda:
        toggleMarker(MarkerKind::coda);
        break;
    case SongToolAction::noChord:
        // No button of the column stands for this kind; its state shows as the tick in the notes
        // flyout.
        toggleMarker(MarkerKind::noChord);
        break;
    case SongToolAction::timeSig:
        toggleMarker(MarkerKind::timeSig);
        break;
    case SongToolAction::strich:
        cancelAllTools();
        tapFlyoutButton(QStringLiteral("st.strich"));
        break;
    default:
        break;
    }
}

// Buttons ---------------------------------------------------------------------------------------

void CvSongToolbar::refresh() {
    // All bits set stands for every row, including those bound to stNone, which no single bit
    // would reach.
    refreshBound(~0u);
    // The buttons repaint themselves when what they show changes; the strip behind them only when its
    // colours do (a refresh comes with every tab switch).
    const std::pair<QRgb, QRgb> look{CvColors::songToolbarBg().rgba(), CvColors::border().rgba()};
    if (look != paintedLook_) {
        paintedLook_ = look;
        update();
    }
}

void CvSongToolbar::refreshBound(unsigned sources) {
    // A settings change or the hover reads everything anew.
    const AppSettings& s = settings_.of(this, kReads, [this] { refresh(); });
    // The view refers to these texts and to the settings, so both must live until the loop has
    // ended.
    const CvStrings t(s.language);
    const SongToolView view{s, t, in_, QPointer<CvSongToolbar>(this), static_cast<bool>(closeSectionPopup_)};
    const bool hint = hovered_ && s.showShortcutHints;
    for (size_t i = 0; i < std::size(kSongToolRows); ++i) {
        const SongToolRow& row = kSongToolRows[i];
        // A marker change passes 32. The st.noten row has 16 | 32 = 48 and shares that bit, so it
        // is refilled; st.volta has 1, shares none and is skipped.
        if (sources != ~0u && !(row.sources & sources)) continue;
        // Starts from defaults on each pass, so a flag or callback from an earlier fill cannot
        // linger in what the button receives.
        StBtnInputs b;
        b.icon = row.icon;
        b.iconSize = stIconSize(row.icon);
        b.letter = QString::fromLatin1(row.letter);
        // Runs before the hint is decided, because the rule sets disabled.
        row.fill(view, b);
        // A disabled button shows no letter.
        b.showHint = hint && !b.disabled;
        rowButtons_[i]->setInputs(std::move(b));
    }
}

void CvSongToolbar::chooseNotenFlyoutRow(const QString& value) {
    // The callbacks reach the toolbar through this pointer and do nothing if it has been destroyed
    // by the time they run.
    QPointer<CvSongToolbar> self(this);
    handleNotenFlyoutResult(value, settings_.controllerOf(),
                            {.openSettings = openSettings_,
                             .showTieMessage =
                                 [self](const QString& text) {
                                     if (self) self->showTieMessage(text);
                                 },
                             .post =
                                 [self](SongToolAction a) {
                                     if (self && self->in_.songTools) self->in_.songTools->request(a);
                                 },
                             .toggleNoChord =
                                 [self] {
                                     if (self) self->toggleMarker(MarkerKind::noChord);
                                 }});
}

} // namespace cv
