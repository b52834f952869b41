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
#include "dialogs/help_controller.h"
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

QWidget* rowOf(QWidget* parent, std::initializer_list<QWidget*> children) {
    auto* row = new QWidget(parent);
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* child : children) {
        child->setParent(row);
        layout->addWidget(child, 0, Qt::AlignVCenter);
    }
    return row;
}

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

void CvTopToolbar::buildRow() {
    row_ = new QWidget;
    row_->setObjectName(QStringLiteral("TopToolbarRow"));
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto gap = [this](int w) { row_->layout()->addWidget(toolbarGap(w, row_)); };
    auto sep = [this] {
        QWidget* s = toolbarSeparator(false, row_);
        row_->layout()->addWidget(s);
        static_cast<QHBoxLayout*>(row_->layout())->setAlignment(s, Qt::AlignVCenter);
    };
    auto item = [this](QString (CvStrings::*caption)() const, QWidget* child) {
        auto* it = new ToolbarItem(QString(), child, QString(), row_);
        items_.emplace_back(it, caption);
        return it;
    };
    auto button = [this](const QString& label, double px) {
        auto* b = new ToolbarButton(TbLook::button, row_);
        b->setLabel(label);
        b->setFontSize(px);
        return b;
    };

    // 1. Transport.
    barBack_ = new ToolbarButton(TbLook::button, row_);
    barBack_->setIcon(iconPaint(CvIcon::skipPrevious), QSizeF(16, 16));
    barBack_->setOnTap([this] {
        if (in_.barMutation) in_.barMutation->request(BarMutationIntent::startTaktZurueck);
    });
    play_ = new ToolbarButton(TbLook::play, row_);
    play_->setObjectName(QStringLiteral("PlayButton"));
    play_->setOnTap([this] { playTapped(); });
    barForward_ = new ToolbarButton(TbLook::button, row_);
    barForward_->setIcon(iconPaint(CvIcon::skipNext), QSizeF(16, 16));
    barForward_->setOnTap([this] {
        if (in_.barMutation) in_.barMutation->request(BarMutationIntent::startTaktVor);
    });
    addGroup(row_, QStringLiteral("tt.play"),
             item(&CvStrings::topGroupPlayback,
                  rowOf(row_, {barBack_, toolbarGap(4, row_), play_, toolbarGap(4, row_), barForward_})));
    gap(12);

    // 2. Loop and 3. arrangement playback.
    loop_ = button(QStringLiteral("↻"), 16);
    loop_->setOnTap([this] {
        if (in_.engine) in_.engine->setLoopEnabled(!in_.engine->loopEnabled());
    });
    addGroup(row_, QStringLiteral("tt.loop"), item(&CvStrings::topGroupLoop, loop_));
    gap(12);
    arrangement_ = new ToolbarButton(TbLook::button, row_);
    arrangement_->setIcon(
        [](QPainter& p, const QRectF& box, const QColor& color) { paintRepeatPlayGlyph(p, box, color); },
        QSizeF(15, 22));
    arrangement_->setOnTap([this] {
        if (in_.engine) in_.engine->setRepeatPlayback(!in_.engine->repeatPlaybackOn());
    });
    addGroup(row_, QStringLiteral("tt.repeat"), item(&CvStrings::topGroupRepeatPlay, arrangement_));
    sep();

    // 4. MIDI input mode.
    midiMode_ = new FlyoutButton(60, row_);
    midiMode_->setObjectName(QStringLiteral("MidiModeFlyout"));
    midiMode_->setOnSelect([this](const QString& label) {
        if (!in_.midi) return;
        const CvStrings s = CvStrings::of(settings_);
        for (MidiInputMode mode : kModes) {
            if (s.labelForMidiInputMode(mode) == label) {
                in_.midi->setMode(mode);
                return;
            }
        }
    });
    addGroup(row_, QStringLiteral("tt.midi"), item(&CvStrings::topGroupMidi, midiMode_));
    sep();

    // 5. Instrument and 6. chord audio.
    instrument_ = button(QString(), 12);
    instrument_->setObjectName(QStringLiteral("InstrumentButton"));
    instrument_->setOnTap([this] {
        if (in_.onInstrumentTap) in_.onInstrumentTap();
    });
    addGroup(row_, QStringLiteral("tt.instrument"), item(&CvStrings::topGroupInstrument, instrument_));
    sep();
    chordAudio_ = button(QString(), 12);
    chordAudio_->setOnTap([this] { chordAudioTapped(); });
    addGroup(row_, QStringLiteral("tt.autochord"), item(&CvStrings::topGroupAutoChord, chordAudio_));
    sep();

    // 7. Undo and redo.
    undo_ = button(QStringLiteral("↩"), 15);
    undo_->setFlipped(true);
    redo_ = button(QStringLiteral("↪"), 15);
    addGroup(row_, QStringLiteral("tt.undo"),
             item(&CvStrings::topGroupUndoRedo, rowOf(row_, {undo_, toolbarGap(8, row_), redo_})));
    sep();

    // 8. Global display.
    modeLetter_ = new ToolbarButton(TbLook::modus, row_);
    modeLetter_->setOnTap([this] { modeLetterTapped(); });
    notation_ = new ToolbarButton(TbLook::icon, row_);
    notation_->setIcon(noteHeadsPaint(1, true, 5.4, 3.6, 6), QSizeF(22, 24));
    notation_->setOnTap([this] { notationTapped(); });
    chordDisplay_ = new ToolbarButton(TbLook::icon, row_);
    chordDisplay_->setIcon(noteHeadsPaint(3, false, 5, 3.2, 4), QSizeF(22, 24));
    chordDisplay_->setOnTap([this] { chordDisplayTapped(); });
    slashes_ = new ToolbarButton(TbLook::icon, row_);
    slashes_->setLabel(QStringLiteral("/"));
    slashes_->setFontSize(18);
    slashes_->setOnTap([this] { slashesTapped(); });
    accidental_ = new ToolbarButton(TbLook::icon, row_);
    accidental_->setLabel(QStringLiteral("#"));
    accidental_->setFontSize(17, QFont::DemiBold);
    accidental_->setOnTap([this] { accidentalTapped(); });
    QFont plus = CvTextStyles::uiFont(14);
    plus.setWeight(QFont::Medium);
    addGroup(
        row_, QStringLiteral("tt.mode"),
        item(&CvStrings::topGroupMode,
             rowOf(row_, {toolbarGap(6, row_), modeLetter_, new PlainText(QStringLiteral("+"), plus, row_),
                          notation_, toolbarGap(6, row_), chordDisplay_, toolbarGap(6, row_), slashes_,
                          toolbarSeparator(true, row_), accidental_, toolbarGap(6, row_)})));
    sep();

    // 9. Bars per line and 10. grid.
    barsPerLine_ = new FlyoutButton(44, row_);
    barsPerLine_->setChoices(barsPerLineChoices());
    barsPerLine_->setOnSelect([this](const QString& choice) {
        if (auto n = barsPerLineFromChoice(choice); n && in_.songInfo)
            in_.songInfo->requestBarsPerLineUpdate(*n);
    });
    addGroup(row_, QStringLiteral("tt.barsperline"), item(&CvStrings::topGroupBarsPerLine, barsPerLine_));
    gap(8);
    grid_ = new FlyoutButton(46, row_);
    grid_->setChoices(gridChoices());
    grid_->setOnSelect([this](const QString& label) {
        settings_.controllerOf().setSubdivisionsPerBeat(subdivisionsFromRasterLabel(label));
    });
    addGroup(row_, QStringLiteral("tt.raster"), item(&CvStrings::topGroupGrid, grid_));
    sep();

    // 11. Zoom: its header shows the factor in force, the flyout the mode.
    auto* zoomColumn = new QWidget(row_);
    zoomColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* zoomLayout = new QVBoxLayout(zoomColumn);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(2);
    zoomHeader_ = new ToolbarZoomHeader(zoomColumn);
    zoomFlyout_ = new FlyoutButton(60, zoomColumn);
    zoomFlyout_->setObjectName(QStringLiteral("ZoomFlyout"));
    zoomFlyout_->setOnSelect([this](const QString& label) { selectZoom(label); });
    zoomLayout->addWidget(zoomHeader_);
    zoomLayout->addWidget(zoomFlyout_);
    addGroup(row_, QStringLiteral("tt.zoom"), zoomColumn);
    sep();

    // 12. Tempo, metronome and count-in.
    metro_ = new MetroGroup(row_);
    addGroup(row_, QStringLiteral("tt.tempo"), item(&CvStrings::topGroupTempo, metro_));
    sep();

    // 13. Print density, preview and PDF.
    density_ = new ToolbarButton(TbLook::density, row_);
    density_->setOnTap([this] {
        auto& c = settings_.controllerOf();
        c.setPrintRowDensity(c.settings().printRowDensity == PrintRowDensity::expanded
                                 ? PrintRowDensity::compact
                                 : PrintRowDensity::expanded);
    });
    preview_ = button(QStringLiteral("◎"), 13);
    preview_->setOnTap([this] {
        if (in_.printMode) in_.printMode->toggle();
    });
    pdf_ = button(QStringLiteral("↓"), 13);
    pdf_->setObjectName(QStringLiteral("PdfButton"));
    pdf_->setOnTap([this] {
        if (in_.pdfExport) in_.pdfExport->requestExport();
    });
    auto* pdfItem = new ToolbarItem(
        QStringLiteral("PDF"),
        rowOf(row_, {density_, toolbarGap(4, row_), preview_, toolbarGap(2, row_), pdf_}), QString(), row_);
    addGroup(row_, QStringLiteral("tt.pdf"), pdfItem);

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
    const auto onChange = [this](RequestBus* bus) {
        if (bus) listeners_.push_back(connect(bus, &RequestBus::changed, this, [this] { refresh(); }));
    };
    onChange(in_.zoom);
    onChange(in_.printMode);
    onChange(in_.songInfo);
    onChange(in_.chordNotesMode);
    onChange(in_.undoRedo);
    onChange(in_.barsSelected);
    if (in_.engine)
        listeners_.push_back(connect(in_.engine, &AudioEngine::changed, this, [this] { refresh(); }));
    if (in_.midi)
        listeners_.push_back(connect(in_.midi, &MidiInputController::changed, this, [this] { refresh(); }));
}

void CvTopToolbar::refresh() {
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
    for (auto& [it, caption] : items_)
        it->setCaption((t.*caption)());

    // Transport, loop, arrangement.
    const bool playing = in_.engine && in_.engine->isPlaying();
    play_->setPlaying(playing);
    play_->setToolTip((playing ? t.btnStop() : t.btnPlay()) + QStringLiteral(" · ") + t.keySpaceName());
    barBack_->setToolTip(t.tipTaktZurueck());
    barForward_->setToolTip(t.tipTaktVor());
    const bool looping = in_.engine && in_.engine->loopEnabled();
    loop_->setSelected(looping);
    loop_->setOpacity(looping && !(in_.barsSelected && in_.barsSelected->value()) ? 0.55 : 1.0);
    loop_->setToolTip(t.tipLoop());
    arrangement_->setSelected(in_.engine && in_.engine->repeatPlaybackOn());
    arrangement_->setToolTip(t.tipRepeatPlay());

    // MIDI input mode.
    QStringList modeLabels;
    for (MidiInputMode mode : kModes)
        modeLabels << t.labelForMidiInputMode(mode);
    const MidiInputMode mode = in_.midi ? in_.midi->mode() : MidiInputMode::audition;
    midiMode_->setBoxWidth(flyoutWidthFor(modeLabels, 11));
    midiMode_->setLabel(t.labelForMidiInputMode(mode));
    midiMode_->setChoices(modeLabels, {{t.labelForMidiInputMode(MidiInputMode::record),
                                        t.kbd(QStringLiteral("⌘R"), QStringLiteral("R"))}});
    const bool noDevice = !in_.midi || !in_.midi->connectedId().has_value();
    if (noDevice && in_.openMidiSettings) {
        midiMode_->setFooter(t.midiChooseDevice(), in_.openMidiSettings);
    } else {
        midiMode_->setFooter(std::nullopt, {});
    }
    midiMode_->setHighlighted(mode == MidiInputMode::record);
    midiMode_->setToolTip(t.tipMidiMode());

    // Instrument and chord audio.
    QStringList names;
    for (int program : kToolbarInstruments)
        names << t.labelForInstrument(program);
    QString name = t.labelForInstrument(s.instrumentPatch);
    if (name.isEmpty()) name = t.labelForInstrument(0);
    instrument_->setLabel(name);
    instrument_->setFixedWidth(flyoutWidthFor(names, 12));
    instrument_->setToolTip(t.tipInstrument());
    chordAudio_->setLabel(t.topAudioToggle());
    chordAudio_->setSelected(s.autoChordOn);
    chordAudio_->setToolTip(t.tipAutoChord());

    // Undo and redo: dimmed and without action while the page has nothing to offer.
    const bool canUndo = in_.undoRedo && in_.undoRedo->canUndo();
    const bool canRedo = in_.undoRedo && in_.undoRedo->canRedo();
    undo_->setOpacity(canUndo ? 1.0 : 0.35);
    undo_->setOnTap(canUndo ? std::function<void()>([this] { in_.undoRedo->requestUndo(); }) : nullptr);
    undo_->setToolTip(t.tipUndo());
    redo_->setOpacity(canRedo ? 1.0 : 0.35);
    redo_->setOnTap(canRedo ? std::function<void()>([this] { in_.undoRedo->requestRedo(); }) : nullptr);
    redo_->setToolTip(t.tipRedo());

    // Global display.
    const DisplaySwitchState d =
        displaySwitchState(s, in_.songInfo ? in_.songInfo->autoChordNotesMode() : AutoChordNotesMode::none,
                           in_.chordNotesMode && in_.chordNotesMode->value());
    modeLetter_->setLabel(d.modeLetter);
    modeLetter_->setToolTip(t.tipModeToggle());
    notation_->setSelected(d.notationSelected);
    notation_->setDisabled(!d.notationEnabled);
    notation_->setToolTip(t.tipNotation());
    chordDisplay_->setSelected(d.chordSelected);
    chordDisplay_->setDisabled(!d.chordEnabled);
    chordDisplay_->setToolTip(t.tipChordDisplay());
    slashes_->setSelected(d.slashesSelected);
    slashes_->setDisabled(!d.slashesEnabled);
    slashes_->setToolTip(t.tipSlashes());
    accidental_->setSelected(d.accidentalSelected);
    accidental_->setToolTip(
        t.accidentalModeCurrent(t.labelForAccidentalDisplayMode(s.accidentalDisplayMode)));

    // Bars per line, grid, zoom.
    barsPerLine_->setLabel(QString::number(in_.songInfo ? in_.songInfo->barsPerLine() : 4));
    barsPerLine_->setToolTip(t.tipBarsPerLine());
    grid_->setLabel(rasterLabelFromSubdivisions(s.subdivisionsPerBeat));
    grid_->setToolTip(t.tipGrid());
    QStringList zoomLabels{t.zoomFitWidth()};
    zoomLabels << zoomPercentChoices();
    // The column also holds its header whole, at the widest factor it shows (three digits).
    const int zoomHeaderWidth = static_cast<int>(std::ceil(
        QFontMetricsF(toolbarCaptionFont()).horizontalAdvance(t.topGroupZoom() + QStringLiteral("  888%"))));
    const int zoomWidth = std::max(flyoutWidthFor(zoomLabels, 11), zoomHeaderWidth);
    zoomFlyout_->setBoxWidth(zoomWidth);
    zoomFlyout_->setChoices(zoomLabels);
    const double factor = in_.zoom ? in_.zoom->zoom() : 1.0;
    zoomFlyout_->setLabel(zoomLabelFor(in_.zoom && in_.zoom->fitMode(), factor, t.zoomFitWidth()));
    zoomFlyout_->setToolTip(t.tipZoom());
    zoomHeader_->setFixedWidth(zoomWidth);
    zoomHeader_->setText(t.topGroupZoom() + QStringLiteral("  ") +
                         QString::number(zoomHeaderPercent(factor)) + QLatin1Char('%'));

    // Tempo, metronome and count-in.
    metro_->setInputs({
        .tempo = in_.songInfo ? in_.songInfo->tempoBpm() : 120,
        .onTempo =
            [this](int bpm) {
                if (in_.songInfo) in_.songInfo->requestTempoUpdate(bpm);
            },
        .metronomeOn = s.metronomeOn,
        .onMetronome =
            [this] {
                auto& c = settings_.controllerOf();
                c.setMetronomeOn(!c.settings().metronomeOn);
                pushTransport();
            },
        .countInLabel = countInLabel(s.countInBars),
        .countInChoices = countInChoices(),
        .onCountIn =
            [this](const QString& choice) {
                const std::optional<double> bars = countInFromChoice(choice);
                if (!bars) return;
                settings_.controllerOf().setCountInBars(*bars);
                pushTransport();
            },
        .tipTempo = t.tipTempo(),
        .tipMetro = t.tipMetro(),
        .tipCountIn = t.tipCountIn(),
    });

    // Print.
    density_->setExpanded(s.printRowDensity == PrintRowDensity::expanded);
    density_->setToolTip(t.printDensityTooltip(s.printRowDensity));
    preview_->setSelected(in_.printMode && in_.printMode->variant() != PrintModeVariant::off);
    preview_->setToolTip(t.tipPdfPreview());
    pdf_->setToolTip(t.tipPdfExport());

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
    QPointer<ToolbarButton> button(accidental_);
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
