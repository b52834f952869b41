#include "shell/top_toolbar.h"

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

constexpr std::array kModes{MidiInputMode::off, MidiInputMode::audition, MidiInputMode::stepTime,
                            MidiInputMode::record};

// A text of its own in the group, such as the "+" of the display switches.
class PlainText : public QWidget {
  public:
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

TbIconPaint iconPaint(CvIcon icon) {
    return [icon](QPainter& p, const QRectF& box, const QColor& color) { paintCvIcon(p, icon, box, color); };
}

TbIconPaint noteHeadsPaint(int count, bool filled, double w, double h, double inset) {
    return [=](QPainter& p, const QRectF& box, const QColor& color) {
        p.save();
        p.translate(box.topLeft());
        CvNoteGlyphPainter{color, count, filled, w, h, inset}.paint(p, QRectF(QPointF(0, 0), box.size()));
        p.restore();
    };
}

} // namespace

// "Zoom", two spaces and the factor in force, centred over the zoom flyout.
class ToolbarZoomHeader : public QWidget {
  public:
    explicit ToolbarZoomHeader(QWidget* parent) : QWidget(parent) {
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(toolbarCaptionFont()).height())));
    }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        update();
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(toolbarCaptionFont());
        p.setPen(CvColors::textTertiary());
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text_);
    }

  private:
    QString text_;
};

namespace {

// The notifiers a control's rule reads; a change of one refreshes the controls bound to it. A change
// of the settings the toolbar reads refreshes every control.
enum TtSource : unsigned {
    ttNone = 0,
    ttEngine = 1u << 0,
    ttMidi = 1u << 1,
    ttZoom = 1u << 2,
    ttPrintMode = 1u << 3,
    ttSongInfo = 1u << 4,
    ttChordNotes = 1u << 5,
    ttUndoRedo = 1u << 6,
    ttBarsSelected = 1u << 7,
};

// What a control's rule reads.
struct TopToolView {
    const AppSettings& s;
    const CvStrings& t;
    const TopToolbarInputs& in;
    CvTopToolbar& bar;
    // The display switches' state, worked out once for the five switches.
    DisplaySwitchState display;
};

DisplaySwitchState currentDisplaySwitches(const AppSettings& s, const TopToolbarInputs& in) {
    return displaySwitchState(s, in.songInfo ? in.songInfo->autoChordNotesMode() : AutoChordNotesMode::none,
                              in.chordNotesMode && in.chordNotesMode->value());
}

// How a control looks when it is made.
struct TopFace {
    TbLook look = TbLook::button;
    const char* label = nullptr;
    double px = 0; // 0: the control's own size
    int weight = -1;
    TbIconPaint (*icon)() = nullptr;
    QSizeF iconBox;
    bool flipped = false;
    int flyoutWidth = 0;
    const char* objectName = nullptr;
    QStringList (*choices)() = nullptr; // a flyout's fixed list
};

// One control of the row: its face, the notifiers it is bound to, its rule for what it shows
// (label, tooltip, enabled, selected) and its intent (a tap, or a choice from its list).
struct TopControlRow {
    TopControl id;
    TopFace face;
    unsigned sources;
    void (*rule)(const TopToolView&, QWidget&);
    void (CvTopToolbar::*tap)() = nullptr;
    void (CvTopToolbar::*select)(const QString&) = nullptr;
};

// A part of a group: a control, empty room, the short separator or the "+" of the display switches.
struct TopPart {
    enum Kind { control, gap, shortSeparator, plus } kind;
    TopControl id = TopControl::count;
    int width = 0;
};

constexpr TopPart part(TopControl id) {
    return {TopPart::control, id, 0};
}
constexpr TopPart gapOf(int width) {
    return {TopPart::gap, TopControl::count, width};
}

// A captioned group of the row and what follows it: a gap of that many pixels, or a separator (-1).
struct TopGroupRow {
    const char* helpId;
    QString (CvStrings::*caption)() const; // none: the fixed caption, or none at all
    const char* fixedCaption;
    std::vector<TopPart> parts;
    int after;
};

ToolbarButton& asButton(QWidget& w) {
    return static_cast<ToolbarButton&>(w);
}
FlyoutButton& asFlyout(QWidget& w) {
    return static_cast<FlyoutButton&>(w);
}

constexpr int kSeparatorAfter = -1;
constexpr int kNothingAfter = 0;

} // namespace

// The rules and the layout of the row, as data; a friend of the toolbar for its intents.
struct TopToolRules {
    static const TopControlRow controls[];
    static const TopGroupRow groups[];
};

const TopControlRow TopToolRules::controls[] = {
    {TopControl::barBack,
     {.icon = [] { return iconPaint(CvIcon::skipPrevious); }, .iconBox = {16, 16}},
     ttNone,
     [](const TopToolView& v, QWidget& w) { w.setToolTip(v.t.tipTaktZurueck()); },
     &CvTopToolbar::barBackTapped},
    {TopControl::play,
     {.look = TbLook::play, .objectName = "PlayButton"},
     ttEngine,
     [](const TopToolView& v, QWidget& w) {
         const bool playing = v.in.engine && v.in.engine->isPlaying();
         asButton(w).setPlaying(playing);
         w.setToolTip((playing ? v.t.btnStop() : v.t.btnPlay()) + QStringLiteral(" · ") + v.t.keySpaceName());
     },
     &CvTopToolbar::playTapped},
    {TopControl::barForward,
     {.icon = [] { return iconPaint(CvIcon::skipNext); }, .iconBox = {16, 16}},
     ttNone,
     [](const TopToolView& v, QWidget& w) { w.setToolTip(v.t.tipTaktVor()); },
     &CvTopToolbar::barForwardTapped},
    {TopControl::loop,
     {.label = "↻", .px = 16},
     ttEngine | ttBarsSelected,
     [](const TopToolView& v, QWidget& w) {
         const bool looping = v.in.engine && v.in.engine->loopEnabled();
         asButton(w).setSelected(looping);
         asButton(w).setOpacity(looping && !(v.in.barsSelected && v.in.barsSelected->value()) ? 0.55 : 1.0);
         w.setToolTip(v.t.tipLoop());
     },
     &CvTopToolbar::loopTapped},
    {TopControl::arrangement,
     {.icon =
          [] {
              return TbIconPaint([](QPainter& p, const QRectF& box, const QColor& color) {
                  paintRepeatPlayGlyph(p, box, color);
              });
          },
      .iconBox = {15, 22}},
     ttEngine,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setSelected(v.in.engine && v.in.engine->repeatPlaybackOn());
         w.setToolTip(v.t.tipRepeatPlay());
     },
     &CvTopToolbar::arrangementTapped},
    {TopControl::midiMode,
     {.look = TbLook::flyout, .flyoutWidth = 60, .objectName = "MidiModeFlyout"},
     ttMidi,
     [](const TopToolView& v, QWidget& w) {
         FlyoutButton& b = asFlyout(w);
         QStringList modeLabels;
         for (MidiInputMode mode : kModes)
             modeLabels << v.t.labelForMidiInputMode(mode);
         const MidiInputMode mode = v.in.midi ? v.in.midi->mode() : MidiInputMode::audition;
         b.setBoxWidth(flyoutWidthFor(modeLabels, 11));
         b.setLabel(v.t.labelForMidiInputMode(mode));
         b.setChoices(modeLabels, {{v.t.labelForMidiInputMode(MidiInputMode::record),
                                    v.t.kbd(QStringLiteral("⌘R"), QStringLiteral("R"))}});
         const bool noDevice = !v.in.midi || !v.in.midi->connectedId().has_value();
         if (noDevice && v.in.openMidiSettings) {
             b.setFooter(v.t.midiChooseDevice(), v.in.openMidiSettings);
         } else {
             b.setFooter(std::nullopt, {});
         }
         b.setHighlighted(mode == MidiInputMode::record);
         b.setToolTip(v.t.tipMidiMode());
     },
     nullptr,
     &CvTopToolbar::selectMidiMode},
    {TopControl::instrument,
     {.label = "", .px = 12, .objectName = "InstrumentButton"},
     ttNone,
     [](const TopToolView& v, QWidget& w) {
         QStringList names;
         for (int program : kToolbarInstruments)
             names << v.t.labelForInstrument(program);
         QString name = v.t.labelForInstrument(v.s.instrumentPatch);
         if (name.isEmpty()) name = v.t.labelForInstrument(0);
         asButton(w).setLabel(name);
         w.setFixedWidth(flyoutWidthFor(names, 12));
         w.setToolTip(v.t.tipInstrument());
     },
     &CvTopToolbar::instrumentTapped},
    {TopControl::chordAudio,
     {.label = "", .px = 12},
     ttNone,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setLabel(v.t.topAudioToggle());
         asButton(w).setSelected(v.s.autoChordOn);
         w.setToolTip(v.t.tipAutoChord());
     },
     &CvTopToolbar::chordAudioTapped},
    // Undo and redo: dimmed and without action while the page has nothing to offer.
    {TopControl::undo,
     {.label = "↩", .px = 15, .flipped = true},
     ttUndoRedo,
     [](const TopToolView& v, QWidget& w) {
         const bool can = v.in.undoRedo && v.in.undoRedo->canUndo();
         CvTopToolbar* bar = &v.bar;
         asButton(w).setOpacity(can ? 1.0 : 0.35);
         asButton(w).setOnTap(can ? std::function<void()>([bar] { bar->undoTapped(); }) : nullptr);
         w.setToolTip(v.t.tipUndo());
     }},
    {TopControl::redo,
     {.label = "↪", .px = 15},
     ttUndoRedo,
     [](const TopToolView& v, QWidget& w) {
         const bool can = v.in.undoRedo && v.in.undoRedo->canRedo();
         CvTopToolbar* bar = &v.bar;
         asButton(w).setOpacity(can ? 1.0 : 0.35);
         asButton(w).setOnTap(can ? std::function<void()>([bar] { bar->redoTapped(); }) : nullptr);
         w.setToolTip(v.t.tipRedo());
     }},
    {TopControl::modeLetter,
     {.look = TbLook::modus},
     ttSongInfo | ttChordNotes,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setLabel(v.display.modeLetter);
         w.setToolTip(v.t.tipModeToggle());
     },
     &CvTopToolbar::modeLetterTapped},
    {TopControl::notation,
     {.look = TbLook::icon, .icon = [] { return noteHeadsPaint(1, true, 5.4, 3.6, 6); }, .iconBox = {22, 24}},
     ttSongInfo | ttChordNotes,
     [](const TopToolView& v, QWidget& w) {
         const DisplaySwitchState d = v.display;
         asButton(w).setSelected(d.notationSelected);
         asButton(w).setDisabled(!d.notationEnabled);
         w.setToolTip(v.t.tipNotation());
     },
     &CvTopToolbar::notationTapped},
    {TopControl::chordDisplay,
     {.look = TbLook::icon, .icon = [] { return noteHeadsPaint(3, false, 5, 3.2, 4); }, .iconBox = {22, 24}},
     ttSongInfo | ttChordNotes,
     [](const TopToolView& v, QWidget& w) {
         const DisplaySwitchState d = v.display;
         asButton(w).setSelected(d.chordSelected);
         asButton(w).setDisabled(!d.chordEnabled);
         w.setToolTip(v.t.tipChordDisplay());
     },
     &CvTopToolbar::chordDisplayTapped},
    {TopControl::slashes,
     {.look = TbLook::icon, .label = "/", .px = 18},
     ttSongInfo | ttChordNotes,
     [](const TopToolView& v, QWidget& w) {
         const DisplaySwitchState d = v.display;
         asButton(w).setSelected(d.slashesSelected);
         asButton(w).setDisabled(!d.slashesEnabled);
         w.setToolTip(v.t.tipSlashes());
     },
     &CvTopToolbar::slashesTapped},
    {TopControl::accidental,
     {.look = TbLook::icon, .label = "#", .px = 17, .weight = QFont::DemiBold},
     ttSongInfo | ttChordNotes,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setSelected(v.display.accidentalSelected);
         w.setToolTip(
             v.t.accidentalModeCurrent(v.t.labelForAccidentalDisplayMode(v.s.accidentalDisplayMode)));
     },
     &CvTopToolbar::accidentalTapped},
    {TopControl::barsPerLine,
     {.look = TbLook::flyout, .flyoutWidth = 44, .choices = barsPerLineChoices},
     ttSongInfo,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setLabel(QString::number(v.in.songInfo ? v.in.songInfo->barsPerLine() : 4));
         w.setToolTip(v.t.tipBarsPerLine());
     },
     nullptr,
     &CvTopToolbar::selectBarsPerLine},
    {TopControl::grid,
     {.look = TbLook::flyout, .flyoutWidth = 46, .choices = gridChoices},
     ttNone,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setLabel(rasterLabelFromSubdivisions(v.s.subdivisionsPerBeat));
         w.setToolTip(v.t.tipGrid());
     },
     nullptr,
     &CvTopToolbar::selectGrid},
    // Its header shows the factor in force, the flyout the mode.
    {TopControl::zoom,
     {.look = TbLook::flyout, .flyoutWidth = 60, .objectName = "ZoomFlyout"},
     ttZoom,
     [](const TopToolView& v, QWidget& w) {
         FlyoutButton& b = asFlyout(w);
         QStringList zoomLabels{v.t.zoomFitWidth()};
         zoomLabels << zoomPercentChoices();
         // The column also holds its header whole, at the widest factor it shows (three digits).
         const int headerWidth = static_cast<int>(
             std::ceil(QFontMetricsF(toolbarCaptionFont())
                           .horizontalAdvance(v.t.topGroupZoom() + QStringLiteral("  888%"))));
         const int width = std::max(flyoutWidthFor(zoomLabels, 11), headerWidth);
         b.setBoxWidth(width);
         b.setChoices(zoomLabels);
         const double factor = v.in.zoom ? v.in.zoom->zoom() : 1.0;
         b.setLabel(zoomLabelFor(v.in.zoom && v.in.zoom->fitMode(), factor, v.t.zoomFitWidth()));
         b.setToolTip(v.t.tipZoom());
         ToolbarZoomHeader* header = v.bar.zoomHeader_;
         header->setFixedWidth(width);
         header->setText(v.t.topGroupZoom() + QStringLiteral("  ") +
                         QString::number(zoomHeaderPercent(factor)) + QLatin1Char('%'));
     },
     nullptr,
     &CvTopToolbar::selectZoom},
    // Tempo, metronome and count-in.
    {TopControl::metro,
     {},
     ttSongInfo,
     [](const TopToolView& v, QWidget& w) {
         CvTopToolbar* bar = &v.bar;
         static_cast<MetroGroup&>(w).setInputs({
             .tempo = v.in.songInfo ? v.in.songInfo->tempoBpm() : 120,
             .onTempo =
                 [bar](int bpm) {
                     if (bar->in_.songInfo) bar->in_.songInfo->requestTempoUpdate(bpm);
                 },
             .metronomeOn = v.s.metronomeOn,
             .onMetronome =
                 [bar] {
                     auto& c = bar->settings_.controllerOf();
                     c.setMetronomeOn(!c.settings().metronomeOn);
                     bar->pushTransport();
                 },
             .countInLabel = countInLabel(v.s.countInBars),
             .countInChoices = countInChoices(),
             .onCountIn =
                 [bar](const QString& choice) {
                     const std::optional<double> bars = countInFromChoice(choice);
                     if (!bars) return;
                     bar->settings_.controllerOf().setCountInBars(*bars);
                     bar->pushTransport();
                 },
             .tipTempo = v.t.tipTempo(),
             .tipMetro = v.t.tipMetro(),
             .tipCountIn = v.t.tipCountIn(),
         });
     }},
    {TopControl::density,
     {.look = TbLook::density},
     ttNone,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setExpanded(v.s.printRowDensity == PrintRowDensity::expanded);
         w.setToolTip(v.t.printDensityTooltip(v.s.printRowDensity));
     },
     &CvTopToolbar::densityTapped},
    {TopControl::preview,
     {.label = "◎", .px = 13},
     ttPrintMode,
     [](const TopToolView& v, QWidget& w) {
         asButton(w).setSelected(v.in.printMode && v.in.printMode->variant() != PrintModeVariant::off);
         w.setToolTip(v.t.tipPdfPreview());
     },
     &CvTopToolbar::previewTapped},
    {TopControl::pdf,
     {.label = "↓", .px = 13, .objectName = "PdfButton"},
     ttNone,
     [](const TopToolView& v, QWidget& w) { w.setToolTip(v.t.tipPdfExport()); },
     &CvTopToolbar::pdfTapped},
};

static_assert(std::size(TopToolRules::controls) == static_cast<size_t>(TopControl::count),
              "one row per control, in the order of TopControl");

const TopGroupRow TopToolRules::groups[] = {
    {"tt.play",
     &CvStrings::topGroupPlayback,
     nullptr,
     {part(TopControl::barBack), gapOf(4), part(TopControl::play), gapOf(4), part(TopControl::barForward)},
     12},
    {"tt.loop", &CvStrings::topGroupLoop, nullptr, {part(TopControl::loop)}, 12},
    {"tt.repeat", &CvStrings::topGroupRepeatPlay, nullptr, {part(TopControl::arrangement)}, kSeparatorAfter},
    {"tt.midi", &CvStrings::topGroupMidi, nullptr, {part(TopControl::midiMode)}, kSeparatorAfter},
    {"tt.instrument",
     &CvStrings::topGroupInstrument,
     nullptr,
     {part(TopControl::instrument)},
     kSeparatorAfter},
    {"tt.autochord", &CvStrings::topGroupAutoChord, nullptr, {part(TopControl::chordAudio)}, kSeparatorAfter},
    {"tt.undo",
     &CvStrings::topGroupUndoRedo,
     nullptr,
     {part(TopControl::undo), gapOf(8), part(TopControl::redo)},
     kSeparatorAfter},
    {"tt.mode",
     &CvStrings::topGroupMode,
     nullptr,
     {gapOf(6),
      part(TopControl::modeLetter),
      {TopPart::plus},
      part(TopControl::notation),
      gapOf(6),
      part(TopControl::chordDisplay),
      gapOf(6),
      part(TopControl::slashes),
      {TopPart::shortSeparator},
      part(TopControl::accidental),
      gapOf(6)},
     kSeparatorAfter},
    {"tt.barsperline", &CvStrings::topGroupBarsPerLine, nullptr, {part(TopControl::barsPerLine)}, 8},
    {"tt.raster", &CvStrings::topGroupGrid, nullptr, {part(TopControl::grid)}, kSeparatorAfter},
    // The zoom column carries its own header instead of a caption.
    {"tt.zoom", nullptr, nullptr, {part(TopControl::zoom)}, kSeparatorAfter},
    {"tt.tempo", &CvStrings::topGroupTempo, nullptr, {part(TopControl::metro)}, kSeparatorAfter},
    {"tt.pdf",
     nullptr,
     "PDF",
     {part(TopControl::density), gapOf(4), part(TopControl::preview), gapOf(2), part(TopControl::pdf)},
     kNothingAfter},
};

CvTopToolbar::CvTopToolbar(AppSettingsScope& settings, FrameScheduler& frames, HelpController* help,
                           QWidget* parent)
    : QWidget(parent), settings_(settings), frames_(frames), help_(help) {
    setObjectName(QStringLiteral("CvTopToolbar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 1);
    outer->setSpacing(0);
    leftAffordance_ = new CvScrollAffordance(
        false, [this] { scrollToEdge(false); }, std::nullopt, this);
    rightAffordance_ = new CvScrollAffordance(
        true, [this] { scrollToEdge(true); }, std::nullopt, this);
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
    connect(bar, &QScrollBar::valueChanged, this, [this] { recomputeAffordance(); });
    connect(bar, &QScrollBar::rangeChanged, this,
            [this] { frames_.afterFrame(this, [this] { recomputeAffordance(); }); });
    if (help_) help_->registerArea(QStringLiteral("tt"), this);
    refresh();
    frames_.afterFrame(this, [this] { pushTransport(); });
}

CvTopToolbar::~CvTopToolbar() {
    for (const auto& c : listeners_)
        disconnect(c);
    if (scrollAnimation_) scrollAnimation_->stop();
}

QWidget* CvTopToolbar::addGroup(QWidget* row, const QString& helpId, QWidget* group) {
    group->setParent(row);
    group->setObjectName(helpId);
    row->layout()->addWidget(group);
    static_cast<QHBoxLayout*>(row->layout())->setAlignment(group, Qt::AlignVCenter);
    groups_.emplace_back(helpId, group);
    if (help_) help_->registerArea(helpId, group);
    return group;
}

QWidget* CvTopToolbar::group(const QString& helpId) const {
    for (const auto& [id, widget] : groups_)
        if (id == helpId) return widget;
    return nullptr;
}

ToolbarButton* CvTopToolbar::button(TopControl id) const {
    return static_cast<ToolbarButton*>(controls_[static_cast<size_t>(id)]);
}

FlyoutButton* CvTopToolbar::flyout(TopControl id) const {
    return static_cast<FlyoutButton*>(controls_[static_cast<size_t>(id)]);
}

MetroGroup* CvTopToolbar::metroGroup() const {
    return static_cast<MetroGroup*>(controls_[static_cast<size_t>(TopControl::metro)]);
}

QWidget* CvTopToolbar::buildControl(TopControl id) {
    const TopControlRow& spec = TopToolRules::controls[static_cast<size_t>(id)];
    const TopFace& face = spec.face;
    if (id == TopControl::metro) return new MetroGroup(row_);
    ToolbarButton* b = nullptr;
    if (face.look == TbLook::flyout) {
        auto* f = new FlyoutButton(face.flyoutWidth, row_);
        if (face.choices) f->setChoices(face.choices());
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
    for (size_t i = 0; i < controls_.size(); ++i) {
        Q_ASSERT(TopToolRules::controls[i].id == TopControl(i));
        controls_[i] = buildControl(TopControl(i));
    }
    QFont plus = CvTextStyles::uiFont(14);
    plus.setWeight(QFont::Medium);
    for (const TopGroupRow& g : TopToolRules::groups) {
        // After this step the group's parts stand in a row of their own (one control stands alone).
        QWidget* content = nullptr;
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
                w->setParent(partsRow);
                partsLayout->addWidget(w, 0, Qt::AlignVCenter);
            }
            content = partsRow;
        }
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
            zoomHeader_ = new ToolbarZoomHeader(column);
            content->setParent(column);
            columnLayout->addWidget(zoomHeader_);
            columnLayout->addWidget(content);
            addGroup(row_, QString::fromLatin1(g.helpId), column);
        }
        if (g.after > 0) {
            layout->addWidget(toolbarGap(g.after, row_));
        } else if (g.after == kSeparatorAfter) {
            QWidget* s = toolbarSeparator(false, row_);
            layout->addWidget(s);
            layout->setAlignment(s, Qt::AlignVCenter);
        }
    }
    layout->addStretch(1);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    scroll_->setWidget(row_);
    // The toolbar paints its own background; the scroll area would fill the row with the palette's.
    row_->setAutoFillBackground(false);
}

void CvTopToolbar::setInputs(TopToolbarInputs inputs) {
    in_ = std::move(inputs);
    listen();
    refresh();
}

void CvTopToolbar::listen() {
    for (const auto& c : listeners_)
        disconnect(c);
    listeners_.clear();
    // Each notifier refreshes the controls bound to it, and only those.
    const auto onChange = [this](RequestBus* bus, unsigned source) {
        if (bus)
            listeners_.push_back(
                connect(bus, &RequestBus::changed, this, [this, source] { refreshBound(source); }));
    };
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

void CvTopToolbar::refreshBound(unsigned sources) {
    using F = AppSettingsField;
    const AppSettings& s = settings_.of(
        this,
        {F::globalModus, F::showNotationInModeA, F::showNotationInModeB, F::slashesActive,
         F::accidentalDisplayMode, F::printRowDensity, F::subdivisionsPerBeat, F::countInBars, F::metronomeOn,
         F::autoChordOn, F::instrumentPatch, F::language, F::schemeName, F::keyboardLayout},
        [this] { refresh(); });
    const CvStrings t(s.language);
    metronomeOn_ = s.metronomeOn;
    countInBars_ = s.countInBars;
    const bool all = sources == ~0u;
    if (all) {
        for (auto& [it, caption] : items_)
            it->setCaption((t.*caption)());
    }
    const TopToolView view{s, t, in_, *this, currentDisplaySwitches(s, in_)};
    for (size_t i = 0; i < controls_.size(); ++i) {
        const TopControlRow& spec = TopToolRules::controls[i];
        if (all || (spec.sources & sources)) spec.rule(view, *controls_[i]);
    }

    // The controls repaint themselves when what they show changes; the bar behind them only when its
    // colours do (a refresh comes with every tab switch).
    const std::pair<QRgb, QRgb> look{CvColors::barBg().rgba(), CvColors::border().rgba()};
    if (look != paintedLook_) {
        paintedLook_ = look;
        update();
    }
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

void CvTopToolbar::selectMidiMode(const QString& label) {
    if (!in_.midi) return;
    const CvStrings s = CvStrings::of(settings_);
    for (MidiInputMode mode : kModes) {
        if (s.labelForMidiInputMode(mode) == label) {
            in_.midi->setMode(mode);
            return;
        }
    }
}

void CvTopToolbar::selectBarsPerLine(const QString& choice) {
    if (auto n = barsPerLineFromChoice(choice); n && in_.songInfo) in_.songInfo->requestBarsPerLineUpdate(*n);
}

void CvTopToolbar::selectGrid(const QString& label) {
    settings_.controllerOf().setSubdivisionsPerBeat(subdivisionsFromRasterLabel(label));
}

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
        if (in_.noteEdit && in_.noteEdit->active()) in_.noteEdit->cancel();
        engine->stop();
        return;
    }
    // Recording always plays the clicks.
    const bool record = in_.midi && in_.midi->mode() == MidiInputMode::record;
    engine->play(metronomeOn_ || record, countInBars_);
}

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
    c.setShowNotationInModeB(true);
    c.setGlobalModus(SongModus::modeB);
}

namespace {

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
    if (c.settings().slashesActive) {
        c.setSlashesActive(false);
        setCurrentModeNotation(c, true);
        return;
    }
    setCurrentModeNotation(c, !notationShown(c.settings()));
}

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
    frames_.afterFrame(this, [this] { recomputeAffordance(); });
}

void CvTopToolbar::recomputeAffordance() {
    const QScrollBar* bar = scroll_->horizontalScrollBar();
    const bool known = bar->maximum() >= bar->minimum();
    const bool left = known && bar->value() > bar->minimum() + 1;
    const bool right = known && bar->value() < bar->maximum() - 1;
    if (left == canScrollLeft_ && right == canScrollRight_) return;
    canScrollLeft_ = left;
    canScrollRight_ = right;
    leftAffordance_->setFixedWidth(left ? 22 : 0);
    leftAffordance_->setVisible(left);
    rightAffordance_->setFixedWidth(right ? 22 : 0);
    rightAffordance_->setVisible(right);
}

void CvTopToolbar::scrollToEdge(bool toEnd, int followUp) {
    QScrollBar* bar = scroll_->horizontalScrollBar();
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
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace cv
