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
class ToolbarZoomHeader;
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
    ToolbarButton* barBackButton() const { return barBack_; }
    ToolbarButton* playButton() const { return play_; }
    ToolbarButton* barForwardButton() const { return barForward_; }
    ToolbarButton* loopButton() const { return loop_; }
    ToolbarButton* arrangementButton() const { return arrangement_; }
    FlyoutButton* midiModeButton() const { return midiMode_; }
    ToolbarButton* instrumentButton() const { return instrument_; }
    ToolbarButton* chordAudioButton() const { return chordAudio_; }
    ToolbarButton* undoButton() const { return undo_; }
    ToolbarButton* redoButton() const { return redo_; }
    ToolbarButton* modeLetterButton() const { return modeLetter_; }
    ToolbarButton* notationButton() const { return notation_; }
    ToolbarButton* chordDisplayButton() const { return chordDisplay_; }
    ToolbarButton* slashesButton() const { return slashes_; }
    ToolbarButton* accidentalButton() const { return accidental_; }
    FlyoutButton* barsPerLineButton() const { return barsPerLine_; }
    FlyoutButton* gridButton() const { return grid_; }
    FlyoutButton* zoomButton() const { return zoomFlyout_; }
    QString zoomHeader() const;
    MetroGroup* metroGroup() const { return metro_; }
    ToolbarButton* densityButton() const { return density_; }
    ToolbarButton* printPreviewButton() const { return preview_; }
    ToolbarButton* pdfButton() const { return pdf_; }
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
    void buildRow();
    QWidget* addGroup(QWidget* row, const QString& helpId, QWidget* group);
    void listen();
    void playTapped();
    void chordAudioTapped();
    void modeLetterTapped();
    void notationTapped();
    void chordDisplayTapped();
    void slashesTapped();
    void accidentalTapped();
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

    ToolbarButton* barBack_ = nullptr;
    ToolbarButton* play_ = nullptr;
    ToolbarButton* barForward_ = nullptr;
    ToolbarButton* loop_ = nullptr;
    ToolbarButton* arrangement_ = nullptr;
    FlyoutButton* midiMode_ = nullptr;
    ToolbarButton* instrument_ = nullptr;
    ToolbarButton* chordAudio_ = nullptr;
    ToolbarButton* undo_ = nullptr;
    ToolbarButton* redo_ = nullptr;
    ToolbarButton* modeLetter_ = nullptr;
    ToolbarButton* notation_ = nullptr;
    ToolbarButton* chordDisplay_ = nullptr;
    ToolbarButton* slashes_ = nullptr;
    ToolbarButton* accidental_ = nullptr;
    FlyoutButton* barsPerLine_ = nullptr;
    FlyoutButton* grid_ = nullptr;
    FlyoutButton* zoomFlyout_ = nullptr;
    ToolbarZoomHeader* zoomHeader_ = nullptr;
    MetroGroup* metro_ = nullptr;
    ToolbarButton* density_ = nullptr;
    ToolbarButton* preview_ = nullptr;
    ToolbarButton* pdf_ = nullptr;
};

} // namespace cv
