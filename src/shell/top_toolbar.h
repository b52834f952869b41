#pragma once
// The window's main row of controls between the menu bar and the tab bar: transport, loop,
// arrangement playback, MIDI input mode, instrument, chord audio, undo and redo, the global display
// switches, bars per line, grid, zoom, tempo with metronome and count-in, print preview and PDF.
// It changes no song itself: it drives the engine and the MIDI input, posts requests on the active
// tab's buses and writes settings. Built once; every change it follows refreshes what it shows.

#include "shell/toolbar_controls.h"

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <functional>
#include <utility>
#include <vector>

class QScrollArea;

namespace cv {

class AppSettingsScope;
class AudioEngine;
class CvStrings;
class BarMutationBus;
class ChordNotesMode;
class CvScrollAffordance;
class FlagNotifier;
class FrameScheduler;
class HelpController;
class MetroGroup;
class MidiInputController;
class NoteEditModeController;
class PdfExportBus;
class PrintModeController;
class SongInfoBus;
class UndoRedoBus;
class ZoomController;
struct AppSettings;

// What the toolbar works on: the active tab's objects and the shell's.
struct TopToolbarInputs {
    BarMutationBus* barMutation = nullptr;
    ZoomController* zoom = nullptr;
    PdfExportBus* pdfExport = nullptr;
    PrintModeController* printMode = nullptr;
    SongInfoBus* songInfo = nullptr;
    AudioEngine* engine = nullptr;
    MidiInputController* midi = nullptr;
    UndoRedoBus* undoRedo = nullptr;
    NoteEditModeController* noteEdit = nullptr;
    ChordNotesMode* chordNotesMode = nullptr;
    FlagNotifier* barsSelected = nullptr;
    std::function<void()> onInstrumentTap;
    // Opens the settings window on its audio tab; without it the MIDI list offers no device choice.
    std::function<void()> openMidiSettings;
};

// The controls of the row, in row order.
enum class TopControl {
    barBack,
    play,
    barForward,
    loop,
    arrangement,
    midiMode,
    instrument,
    chordAudio,
    undo,
    redo,
    modeLetter,
    notation,
    chordDisplay,
    slashes,
    accidental,
    barsPerLine,
    grid,
    zoom,
    metro,
    density,
    preview,
    pdf,
    count,
};

class CvTopToolbar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 54;

    CvTopToolbar(AppSettingsScope& settings, FrameScheduler& frames, HelpController* help,
                 QWidget* parent = nullptr);
    ~CvTopToolbar() override;

    // New objects (another tab became active): listeners move from the old ones to the new ones.
    void setInputs(TopToolbarInputs inputs);
    // Reads everything it shows anew.
    void refresh();

    // The controls, for the shell (the instrument picker's place) and for tests.
    ToolbarButton* barBackButton() const { return button(TopControl::barBack); }
    ToolbarButton* playButton() const { return button(TopControl::play); }
    ToolbarButton* barForwardButton() const { return button(TopControl::barForward); }
    ToolbarButton* loopButton() const { return button(TopControl::loop); }
    ToolbarButton* arrangementButton() const { return button(TopControl::arrangement); }
    FlyoutButton* midiModeButton() const { return flyout(TopControl::midiMode); }
    ToolbarButton* instrumentButton() const { return button(TopControl::instrument); }
    ToolbarButton* chordAudioButton() const { return button(TopControl::chordAudio); }
    ToolbarButton* undoButton() const { return button(TopControl::undo); }
    ToolbarButton* redoButton() const { return button(TopControl::redo); }
    ToolbarButton* modeLetterButton() const { return button(TopControl::modeLetter); }
    ToolbarButton* notationButton() const { return button(TopControl::notation); }
    ToolbarButton* chordDisplayButton() const { return button(TopControl::chordDisplay); }
    ToolbarButton* slashesButton() const { return button(TopControl::slashes); }
    ToolbarButton* accidentalButton() const { return button(TopControl::accidental); }
    FlyoutButton* barsPerLineButton() const { return flyout(TopControl::barsPerLine); }
    FlyoutButton* gridButton() const { return flyout(TopControl::grid); }
    FlyoutButton* zoomButton() const { return flyout(TopControl::zoom); }
    QString zoomHeader() const;
    MetroGroup* metroGroup() const;
    ToolbarButton* densityButton() const { return button(TopControl::density); }
    ToolbarButton* printPreviewButton() const { return button(TopControl::preview); }
    ToolbarButton* pdfButton() const { return button(TopControl::pdf); }
    CvScrollAffordance* leftAffordance() const { return leftAffordance_; }
    CvScrollAffordance* rightAffordance() const { return rightAffordance_; }
    bool canScrollLeft() const { return canScrollLeft_; }
    bool canScrollRight() const { return canScrollRight_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The group widget registered under a help id ("tt.play", …).
    QWidget* group(const QString& helpId) const;

    // Pushes the transport settings into the engine: metronome and count-in, chord mute, click mute.
    void pushTransport();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    friend struct TopToolRules;

    ToolbarButton* button(TopControl id) const;
    FlyoutButton* flyout(TopControl id) const;
    void buildRow();
    QWidget* buildControl(TopControl id);
    QWidget* addGroup(QWidget* row, const QString& helpId, QWidget* group);
    void listen();
    // Hands the controls bound to one of `sources` (a mask of notifiers) what they show now.
    void refreshBound(unsigned sources);
    void playTapped();
    void barBackTapped();
    void barForwardTapped();
    void loopTapped();
    void arrangementTapped();
    void instrumentTapped();
    void undoTapped();
    void redoTapped();
    void densityTapped();
    void previewTapped();
    void pdfTapped();
    void chordAudioTapped();
    void modeLetterTapped();
    void notationTapped();
    void chordDisplayTapped();
    void slashesTapped();
    void accidentalTapped();
    void selectMidiMode(const QString& label);
    void selectBarsPerLine(const QString& choice);
    void selectGrid(const QString& label);
    void selectZoom(const QString& label);
    void recomputeAffordance();
    void scrollToEdge(bool toEnd, int followUp = 0);

    AppSettingsScope& settings_;
    FrameScheduler& frames_;
    HelpController* help_;
    TopToolbarInputs in_;
    std::vector<QMetaObject::Connection> listeners_;
    // The settings the toolbar was last built with (the play button reads them).
    bool metronomeOn_ = false;
    double countInBars_ = 1.0;
    // The colours of the bar behind the controls when it was last asked to repaint.
    std::pair<QRgb, QRgb> paintedLook_{0, 0};

    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    CvScrollAffordance* leftAffordance_ = nullptr;
    CvScrollAffordance* rightAffordance_ = nullptr;
    bool canScrollLeft_ = false;
    bool canScrollRight_ = false;
    QPointer<QVariantAnimation> scrollAnimation_;
    std::vector<std::pair<QString, QWidget*>> groups_;
    std::vector<std::pair<ToolbarItem*, QString (CvStrings::*)() const>> items_;

    std::array<QWidget*, static_cast<size_t>(TopControl::count)> controls_{};
    // "Zoom", two spaces and the factor in force, centred over the zoom flyout.
    ToolbarCaption* zoomHeader_ = nullptr;
};

} // namespace cv
