/*
 * Describes the toolbar's row as two static tables: one holds a face, a notifier mask, a display
 * rule and an intent per control, the other places those controls in captioned groups from left to
 * right. A rule gets a TopToolView and the control's widget and writes label, state and tooltip
 * from settings, strings and the active tab's objects. Inputs may be null, so the rules fall back
 * to a neutral value instead of following the pointer. Taps and choices run the other way, through
 * CvTopToolbar members named in the row or through callbacks the rule installs. The rules keep no
 * state of their own, so running one again just writes the present values anew.
 */
#include "shell/top_toolbar_rows.h"

#include "audio/audio_engine.h"
#include "buses/edit_request_buses.h"
#include "buses/song_info_bus.h"
#include "buses/tool_mode_controllers.h"
#include "buses/view_flags.h"
#include "buses/zoom_controller.h"
#include "i18n/cv_strings.h"
#include "settings/app_settings_scope.h"
#include "theme/cv_colors.h"
#include "widgets/cv_icons.h"
#include "widgets/smufl_glyphs.h"
#include "widgets/toolbar_glyphs.h"

namespace cv {

namespace {

// The closure keeps its own copy of the icon id, because it paints long after this call has
// returned.
TbIconPaint iconPaint(CvIcon icon) {
    return [icon](QPainter& p, const QRectF& box, const QColor& color) { paintCvIcon(p, icon, box, color); };
}

// The glyph painter is given a rectangle that starts at (0, 0), so the painter is first moved to
// the box's corner. Save and restore keep that shift from leaking into whatever is drawn next. The
// sizes are captured by value since the closure outlives the arguments.
TbIconPaint noteHeadsPaint(int count, bool filled, double w, double h, double inset) {
    return [=](QPainter& p, const QRectF& box, const QColor& color) {
        p.save();
        p.translate(box.topLeft());
        CvNoteGlyphPainter{color, count, filled, w, h, inset}.paint(p, QRectF(QPointF(0, 0), box.size()));
        p.restore();
    };
}

// Unchecked cast: it holds only while the row's look makes a ToolbarButton or a class derived from
// it. Bars per line and grid also pass their flyouts through here to set the label.
ToolbarButton& asButton(QWidget& w) {
    return static_cast<ToolbarButton&>(w);
}
// Also unchecked, so use it only in rows whose look is TbLook::flyout.
FlyoutButton& asFlyout(QWidget& w) {
    return static_cast<FlyoutButton&>(w);
}

} // namespace

// Without a song bus the automatic chord notes mode counts as none, and without a chord notes
// object that flag counts as off. The result depends on settings, song info and chord notes
// together, which is why rows reading v.display are bound to ttSongInfo and ttChordNotes.
DisplaySwitchState currentDisplaySwitches(const AppSettings& s, const TopToolbarInputs& in) {
    return displaySwitchState(s, in.songInfo ? in.songInfo->autoChordNotesMode() : AutoChordNotesMode::none,
                              in.chordNotesMode && in.chordNotesMode->value());
}

// The table is a member of TopToolRules because its entries name private slots of CvTopToolbar,
// which only the friend may do. A row's mask must list every notifier its rule reads, or the
// control keeps showing an old value when that notifier fires. ttNone fits rules that read only
// settings and strings. A row with neither tap nor select installs its actions inside its rule.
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
         // No engine counts as stopped. The tooltip names what the next tap does, so it says stop
         // while playing and play otherwise, followed by the key's name.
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
         // Two facts are shown at once: selected means the engine's loop is on, and the opacity of
         // 0.55 means it is on while no bars are selected. With the loop off the button stays at
         // full opacity whatever the selection. This is why the row is bound to the selection
         // notifier as well as the engine.
         const bool looping = v.in.engine && v.in.engine->loopEnabled();
         asButton(w).setSelected(looping);
         asButton(w).setOpacity(looping && !(v.in.barsSelected && v.in.barsSelected->value()) ? 0.55 : 1.0);
         w.setToolTip(v.t.tipLoop());
     },
     &CvTopToolbar::loopTapped},
    {TopControl::arrangement,
     {.icon =
          [] {
              // The glyph function is wrapped in a lambda to fit TbIconPaint. The outer lambda
              // captures nothing, which lets it convert to the plain function pointer that TopFace
              // stores.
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
         // The labels follow the order of kTopMidiModes, and the same list serves as choices and
         // as the measure for the box. The width therefore depends on the whole list and not on
         // the current mode, so changing mode does not shift the neighbouring controls.
         QStringList modeLabels;
         for (MidiInputMode mode : kTopMidiModes)
             modeLabels << v.t.labelForMidiInputMode(mode);
         // Audition is what is shown while there is no MIDI input object.
         const MidiInputMode mode = v.in.midi ? v.in.midi->mode() : MidiInputMode::audition;
         b.setBoxWidth(flyoutWidthFor(modeLabels, 11));
         b.setLabel(v.t.labelForMidiInputMode(mode));
         b.setChoices(modeLabels, {{v.t.labelForMidiInputMode(MidiInputMode::record),
                                    v.t.kbd(QStringLiteral("⌘R"), QStringLiteral("R"))}});
         // The footer appears only when no device is connected and there is a settings window to
         // open. The else branch matters because the same widget is refreshed repeatedly: without
         // it, a footer set earlier would remain after a device connects.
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
         // The width comes from the names of kToolbarInstruments, not from the current one, so
         // picking another instrument leaves the row's layout as it is.
         QStringList names;
         for (int program : kToolbarInstruments)
             names << v.t.labelForInstrument(program);
         // A patch number without a label falls back to the name of program 0, so that the button
         // is not left blank.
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
         // The tap handler is replaced together with the opacity: a dimmed button gets an empty
         // function and so does nothing. The row names no tap of its own, since a fixed one would
         // stay active when there is nothing to undo. The lambda captures the toolbar pointer and
         // not the view, which is only passed in for this call.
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
         // Works like undo, but asks canRedo, so each of the two can be dimmed while the other is
         // active.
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
         // Selected and enabled are separate answers from the shared switch state, so a switch can
         // be disabled and still show whether it is on.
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
         // Unlike the three switches before it, this one is not disabled here. The tooltip names
         // the current accidental mode from the settings, while the selected look comes from the
         // derived state.
         asButton(w).setSelected(v.display.accidentalSelected);
         w.setToolTip(
             v.t.accidentalModeCurrent(v.t.labelForAccidentalDisplayMode(v.s.accidentalDisplayMode)));
     },
     &CvTopToolbar::accidentalTapped},
    {TopControl::barsPerLine,
     {.look = TbLook::flyout, .flyoutWidth = 44, .choices = barsPerLineChoices},
     ttSongInfo,
     [](const TopToolView& v, QWidget& w) {
         // Shows 4 while there is no song bus. The choices are fixed in the face, so only the
         // label needs refreshing.
         asButton(w).setLabel(QString::number(v.in.songInfo ? v.in.songInfo->barsPerLine() : 4));
         w.setToolTip(v.t.tipBarsPerLine());
     },
     nullptr,
     &CvTopToolbar::selectBarsPerLine},
    {TopControl::grid,
     {.look = TbLook::flyout, .flyoutWidth = 46, .choices = gridChoices},
     ttNone,
     [](const TopToolView& v, QWidget& w) {
         // The setting is stored as subdivisions per beat and turned into its label here; the
         // choices are fixed in the face.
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
         // The translated fit entry comes first, then the percentages. The list is rebuilt on each
         // run because that first label depends on the language.
         QStringList zoomLabels{v.t.zoomFitWidth()};
         zoomLabels << zoomPercentChoices();
         // The column also holds its header whole, at the widest factor it shows (three digits).
         const int headerWidth = static_cast<int>(
             std::ceil(QFontMetricsF(toolbarCaptionFont())
                           .horizontalAdvance(v.t.topGroupZoom() + QStringLiteral("  888%"))));
         // Box and header get the same width, the larger of the two needs. If the longest choice
         // needs 60 pixels and the header 72, both become 72, which keeps the header centred over
         // the flyout without clipping its text.
         const int width = std::max(flyoutWidthFor(zoomLabels, 11), headerWidth);
         b.setBoxWidth(width);
         b.setChoices(zoomLabels);
         // One factor feeds both label and header, and it is 1.0 without a zoom controller. In
         // that case fit mode also counts as off.
         const double factor = v.in.zoom ? v.in.zoom->zoom() : 1.0;
         b.setLabel(zoomLabelFor(v.in.zoom && v.in.zoom->fitMode(), factor, v.t.zoomFitWidth()));
         b.setToolTip(v.t.tipZoom());
         // The header is a separate widget owned by the toolbar, so it has to exist before this
         // rule first runs. It is updated here because no row of its own would refresh it.
         ToolbarCaption* header = v.bar.zoomHeader_;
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
         // The callbacks run later, on user input, so they capture the toolbar and read its inputs
         // and settings at that moment. A tempo change thus reaches the tab active then, not the
         // one active when the rule ran.
         CvTopToolbar* bar = &v.bar;
         static_cast<MetroGroup&>(w).setInputs({
             .tempo = v.in.songInfo ? v.in.songInfo->tempoBpm() : 120,
             .onTempo =
                 [bar](int bpm) {
                     // Only a request is posted; the number shown changes when the song bus
                     // reports and this rule runs again. Without a song the input is dropped.
                     if (bar->in_.songInfo) bar->in_.songInfo->requestTempoUpdate(bpm);
                 },
             .metronomeOn = v.s.metronomeOn,
             .onMetronome =
                 [bar] {
                     // Toggles the value read at the moment of the click instead of the one
                     // captured when the rule ran. The setting is written before pushTransport,
                     // which passes the stored settings on to the engine; in the reverse order the
                     // engine would get the old state.
                     auto& c = bar->settings_.controllerOf();
                     c.setMetronomeOn(!c.settings().metronomeOn);
                     bar->pushTransport();
                 },
             .countInLabel = countInLabel(v.s.countInBars),
             .countInChoices = countInChoices(),
             .onCountIn =
                 [bar](const QString& choice) {
                     // A choice that does not parse leaves both the setting and the engine
                     // untouched. Otherwise the same order applies as for the metronome: store
                     // first, then push.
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
         // Any variant other than off lights the button, and a missing print mode object counts as
         // off.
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

// Defined below the table because the header declares it without a size, and the span and the
// assertion need the number of rows. The assertion checks only that number, so a new control must
// be added at the same position here as in TopControl.
std::span<const TopControlRow> TopToolRules::controlRows() {
    static_assert(std::size(controls) == static_cast<size_t>(TopControl::count),
                  "one row per control, in the order of TopControl");
    return controls;
}

// Groups and their parts stand in display order. The last field is the gap in pixels or a
// separator: tt.play lays out back, 4, play, 4, forward, then leaves 12 before the loop group. A
// caption comes from the translated member or, as with PDF, from the fixed text; with both null
// the group has none. The help ids are also the keys for CvTopToolbar::group, so renaming one
// affects its callers.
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

// Like controlRows, this has to follow the table's definition, where the array's size becomes
// known. The span refers to static storage and stays valid for the whole run.
std::span<const TopGroupRow> TopToolRules::groupRows() {
    return groups;
}

} // namespace cv
