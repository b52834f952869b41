#include "shell/song_toolbar.h"

#include "dialogs/help_controller.h"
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
    WidthStrip(std::function<void(double)> dragBy, QWidget* parent)
        : QWidget(parent), dragBy_(std::move(dragBy)) {
        setCursor(Qt::SplitHCursor);
        setObjectName(QStringLiteral("SongToolbarResize"));
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) last_ = e->globalPosition().x();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!last_) return;
        const double x = e->globalPosition().x();
        dragBy_(x - *last_);
        last_ = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override { last_.reset(); }

  private:
    std::function<void(double)> dragBy_;
    std::optional<double> last_;
};

struct ButtonSpec {
    const char* helpId;
    StIcon icon;
    const char* letter;
    bool separatorAfter;
};

const ButtonSpec kButtons[] = {
    {"st.lyrics", StIcon::lyrics, "l", true},    {"st.noten", StIcon::notes, "n", false},
    {"st.kompass", StIcon::compass, "k", true},  {"st.wdh", StIcon::repeat, "r", false},
    {"st.section", StIcon::section, "a", false}, {"st.volta", StIcon::volta, "v", true},
    {"st.dacapo", StIcon::jump, "d", false},     {"st.segno", StIcon::segno, "e", false},
    {"st.coda", StIcon::coda, "o", true},        {"st.strich", StIcon::barline, "i", false},
    {"st.timesig", StIcon::timeSig, "w", true},  {"st.scissors", StIcon::scissors, "c", false},
    {"st.text", StIcon::text, "t", false},
};

CvMenuEntry<QString> textRow(const char* value, const QString& label) {
    return {.value = QString::fromLatin1(value), .label = label};
}

} // namespace

CvSongToolbar::CvSongToolbar(AppSettingsScope& settings, TimerSource& timers, HelpController* help,
                             QWidget* parent)
    : QWidget(parent), settings_(settings), timers_(timers), help_(help) {
    setObjectName(QStringLiteral("CvSongToolbar"));
    setAttribute(Qt::WA_Hover);
    setFixedWidth(int(width_));
    if (help_) help_->registerArea(QStringLiteral("st"), this);
    build();
    refresh();
}

CvSongToolbar::~CvSongToolbar() {
    detach();
    if (closeSectionPopup_) closeSectionPopup_();
}

void CvSongToolbar::build() {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column_ = new QWidget;
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    for (const ButtonSpec& spec : kButtons) {
        auto* b = new StBtn(timers_, column_);
        const QString id = QString::fromLatin1(spec.helpId);
        b->setObjectName(id);
        layout->addWidget(b);
        buttons_[id] = b;
        if (help_) help_->registerArea(id, b);
        if (spec.separatorAfter) layout->addWidget(new StSep(column_));
    }
    layout->addStretch();
    scroll_->setWidget(column_);
    strip_ = new WidthStrip([this](double dx) { dragWidthBy(dx); }, this);
}

void CvSongToolbar::resizeEvent(QResizeEvent*) {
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
    width_ = next;
    setFixedWidth(int(std::lround(width_)));
}

void CvSongToolbar::enterEvent(QEnterEvent*) {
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
    detach();
    const auto listen = [this](RequestBus* bus) {
        if (bus) listeners_ << connect(bus, &RequestBus::changed, this, &CvSongToolbar::refresh);
    };
    listen(in_.volta);
    listen(in_.section);
    listen(in_.textTool);
    listen(in_.noteEdit);
    listen(in_.markerPlace);
    listen(in_.cutMode);
    listen(in_.songInfo);
    listen(in_.chordNotesMode);
    if (in_.songTools)
        listeners_ << connect(in_.songTools, &RequestBus::changed, this, &CvSongToolbar::onToolsBusChanged);
}

void CvSongToolbar::setInputs(SongToolbarInputs inputs) {
    in_ = inputs;
    attach();
    refresh();
}

// Modes -----------------------------------------------------------------------------------------

void CvSongToolbar::cancelAllTools() {
    if (in_.volta) in_.volta->cancel();
    if (in_.section) in_.section->complete();
    if (in_.textTool) in_.textTool->cancel();
    if (in_.markerPlace) in_.markerPlace->deactivate();
    if (in_.noteEdit) in_.noteEdit->cancel();
    if (in_.cutMode) in_.cutMode->deactivate();
}

void CvSongToolbar::activateMarker(MarkerKind kind) {
    cancelAllTools();
    if (in_.markerPlace) in_.markerPlace->activate(kind);
}

void CvSongToolbar::toggleMarker(MarkerKind kind) {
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
    if (placing && m->kind() == MarkerKind::wdhStart) {
        m->activate(MarkerKind::wdhEnd);
    } else if (placing && m->kind() == MarkerKind::wdhEnd) {
        m->activate(MarkerKind::wdhStart);
    } else {
        activateMarker(m->lastRepeatKind() == MarkerKind::wdhStart ? MarkerKind::wdhEnd
                                                                   : MarkerKind::wdhStart);
    }
}

void CvSongToolbar::openSectionPopup() {
    if (closeSectionPopup_) {
        const auto close = closeSectionPopup_;
        close();
        return;
    }
    if (in_.section && in_.section->state() == SectionModeState::placing) {
        in_.section->complete();
        return;
    }
    cancelAllTools();
    StBtn* anchor = button(QStringLiteral("st.section"));
    if (!anchor || !anchor->isVisible()) return;
    const QPoint at = anchor->mapTo(window(), QPoint(anchor->width() + 4, 0));
    QPointer<CvSongToolbar> self(this);
    openSectionLabelPopup(anchor, at, [self](std::function<void()> close) {
        if (!self) return;
        self->closeSectionPopup_ = std::move(close);
        self->refresh();
    }).then(this, [self](const std::optional<QString>& chosen) {
        if (!self) return;
        self->closeSectionPopup_ = nullptr;
        self->refresh();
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
    const SongToolAction action = *bus->pending();
    if (takerOf(action) != SongToolTaker::songToolbar) return;
    bus->take(); // cleared without notifying: each action is taken once
    switch (action) {
    case SongToolAction::noten:
        cancelAllTools();
        tapFlyoutButton(QStringLiteral("st.noten"));
        break;
    case SongToolAction::wdh:
        handleWdhShortcut();
        break;
    case SongToolAction::section:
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
    const AppSettings& s = settings_.of(this, kReads, [this] { refresh(); });
    const CvStrings t(s.language);
    const bool hint = hovered_ && s.showShortcutHints;
    const bool chordNotes = in_.chordNotesMode && in_.chordNotesMode->value();
    const MarkerPlaceController* m = in_.markerPlace;
    const auto placing = [m](MarkerKind k) {
        return m && m->state() == MarkerPlaceState::placing && m->kind() == k;
    };
    const bool modeB = s.globalModus == SongModus::modeB;
    QPointer<CvSongToolbar> self(this);
    const auto post = [self](SongToolAction a) {
        return [self, a] {
            if (self && self->in_.songTools) self->in_.songTools->request(a);
        };
    };
    const auto cancelAll = [self] {
        if (self) self->cancelAllTools();
    };
    const auto toggle = [self](MarkerKind k) {
        return [self, k] {
            if (self) self->toggleMarker(k);
        };
    };
    const auto activate = [self](MarkerKind k) {
        return [self, k] {
            if (self) self->activateMarker(k);
        };
    };

    for (const ButtonSpec& spec : kButtons) {
        const QString id = QString::fromLatin1(spec.helpId);
        StBtnInputs b;
        b.icon = spec.icon;
        b.iconSize = stIconSize(spec.icon);
        b.letter = QString::fromLatin1(spec.letter);
        b.showHint = hint;
        switch (spec.icon) {
        case StIcon::lyrics:
            b.label = t.stLyrics();
            b.tooltip = t.tooltipLyrics();
            b.onTap = post(SongToolAction::lyrics);
            break;
        case StIcon::notes: {
            b.label = t.stNoten();
            b.tooltip = t.tooltipNoten();
            b.disabled = chordNotes;
            b.preOpen = cancelAll;
            b.flyout = buildNotenFlyoutEntries(s, t, placing(MarkerKind::noChord));
            b.flyoutRight = buildRasterFlyoutEntries(s);
            b.headingLeft = t.notenPopupColumnNote();
            b.headingRight = t.notenPopupColumnRaster();
            b.onSelect = [self](const QString& value) {
                if (!self) return;
                handleNotenFlyoutResult(value, self->settings_.controllerOf(),
                                        {.openSettings = self->openSettings_,
                                         .showTieMessage =
                                             [self](const QString& text) {
                                                 if (self) self->showTieMessage(text);
                                             },
                                         .post =
                                             [self](SongToolAction a) {
                                                 if (self && self->in_.songTools)
                                                     self->in_.songTools->request(a);
                                             },
                                         .toggleNoChord =
                                             [self] {
                                                 if (self) self->toggleMarker(MarkerKind::noChord);
                                             }});
            };
            break;
        }
        case StIcon::compass:
            b.label = t.stNoteEdit();
            b.tooltip = modeB ? t.tooltipNoteEdit() : t.noteEditModeNeedsModeB();
            b.disabled = chordNotes || !modeB;
            b.active = in_.noteEdit && in_.noteEdit->active();
            b.onTap = post(SongToolAction::noteEdit);
            break;
        case StIcon::repeat:
            b.label = t.stWdh();
            b.tooltip = t.tooltipWdh();
            b.active = placing(MarkerKind::wdhStart) || placing(MarkerKind::wdhEnd);
            b.onTap = [self] {
                if (self) self->handleWdhShortcut();
            };
            break;
        case StIcon::section:
            b.label = t.stSection();
            b.tooltip = t.tooltipSection();
            b.active =
                (in_.section && in_.section->state() == SectionModeState::placing) || closeSectionPopup_;
            b.onTap = [self] {
                if (self) self->openSectionPopup();
            };
            break;
        case StIcon::volta:
            b.label = QStringLiteral("Volta");
            b.active = in_.volta && in_.volta->state() != VoltaModeState::idle;
            b.tooltip = b.active ? t.tooltipVoltaActive() : t.tooltipVoltaInactive();
            b.onTap = [self] {
                if (self) self->toggleVoltaMode();
            };
            break;
        case StIcon::jump:
            b.label = QStringLiteral("Da Capo");
            b.tooltip = t.tooltipDaCapo();
            b.preOpen = cancelAll;
            b.flyout = {textRow("dc", QStringLiteral("D.C.")),
                        textRow("dc-fine", QStringLiteral("D.C. al Fine")),
                        textRow("dc-coda", QStringLiteral("D.C. al Coda")),
                        CvMenuEntry<QString>::divider(),
                        textRow("ds", QStringLiteral("D.S.")),
                        textRow("ds-fine", QStringLiteral("D.S. al Fine")),
                        textRow("ds-coda", QStringLiteral("D.S. al Coda")),
                        CvMenuEntry<QString>::divider(),
                        textRow("to-coda", QStringLiteral("To Coda")),
                        textRow("fine", t.dcFine())};
            b.onSelect = [activate](const QString& v) {
                static const std::map<QString, MarkerKind> kinds{
                    {QStringLiteral("dc"), MarkerKind::daCapo},
                    {QStringLiteral("dc-fine"), MarkerKind::daCapoFine},
                    {QStringLiteral("dc-coda"), MarkerKind::daCapoCoda},
                    {QStringLiteral("ds"), MarkerKind::dalSegno},
                    {QStringLiteral("ds-fine"), MarkerKind::dalSegnoFine},
                    {QStringLiteral("ds-coda"), MarkerKind::dalSegnoCoda},
                    {QStringLiteral("to-coda"), MarkerKind::toCoda},
                    {QStringLiteral("fine"), MarkerKind::fine}};
                if (const auto it = kinds.find(v); it != kinds.end()) activate(it->second)();
            };
            break;
        case StIcon::segno:
            b.label = QStringLiteral("Segno");
            b.tooltip = t.tooltipSegno();
            b.active = placing(MarkerKind::segno);
            b.onTap = toggle(MarkerKind::segno);
            break;
        case StIcon::coda:
            b.label = QStringLiteral("Coda");
            b.tooltip = t.tooltipCoda();
            b.active = placing(MarkerKind::coda);
            b.onTap = toggle(MarkerKind::coda);
            break;
        case StIcon::barline: {
            b.label = t.stStrich();
            b.tooltip = t.tooltipStrich();
            b.preOpen = cancelAll;
            CvMenuEntry<QString> dbl{.value = QStringLiteral("double"),
                                     .label = t.strichDouble(),
                                     .leading = strichFlyoutGlyph(StrichGlyphKind::doubleBar)};
            dbl.rowHeight = 36;
            CvMenuEntry<QString> fin{.value = QStringLiteral("final"),
                                     .label = t.strichFinal(),
                                     .leading = strichFlyoutGlyph(StrichGlyphKind::finalBar)};
            fin.rowHeight = 36;
            b.flyout = {dbl, fin};
            b.onSelect = [activate](const QString& v) {
                if (v == QStringLiteral("double")) activate(MarkerKind::strichDouble)();
                if (v == QStringLiteral("final")) activate(MarkerKind::strichFinal)();
            };
            break;
        }
        case StIcon::timeSig:
            b.label = t.stTimeSig();
            b.tooltip = t.tooltipTimeSig();
            b.active = placing(MarkerKind::timeSig);
            b.onTap = toggle(MarkerKind::timeSig);
            break;
        case StIcon::scissors:
            b.label = t.stScissors();
            b.tooltip = t.tooltipScissors();
            b.active = in_.cutMode && in_.cutMode->active();
            b.onTap = post(SongToolAction::scissors);
            break;
        case StIcon::text:
            b.label = t.stText();
            b.tooltip = t.tooltipText();
            b.active = in_.textTool && in_.textTool->active();
            b.onTap = post(SongToolAction::text);
            break;
        }
        // A disabled button shows no letter.
        if (b.disabled) b.showHint = false;
        buttons_[id]->setInputs(std::move(b));
    }
    // The buttons repaint themselves when what they show changes; the strip behind them only when its
    // colours do (a refresh comes with every tab switch).
    const std::pair<QRgb, QRgb> look{CvColors::songToolbarBg().rgba(), CvColors::border().rgba()};
    if (look != paintedLook_) {
        paintedLook_ = look;
        update();
    }
}

} // namespace cv
