#pragma once
// The harmony analysis dialog: which key the song's own notes and chords suggest, chord candidates
// bar by bar with how well they fit, listening to a bar, filling empty bars. Everything happens on a
// copy; "Apply to song" hands the copy back, Cancel, Escape or a click beside it hand back nothing.

#include "dialogs/harmony/harmony_bar_rows.h"
#include "dialogs/harmony/harmony_dialog_state.h"
#include "platform/async_result.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace cv {

class AppSettingsScope;
class AudioEngine;

// The measures of a build: candidate columns, column and button widths, the dialog's width.
HarmonyMasse harmonyMasse(const HarmonyDialogState& state, const CvStrings& strings);
// The same from the widest texts measured: current chord, candidate, "100 %" and the hint.
HarmonyMasse harmonyMasseFromWidths(int columns, double chordWidth, double candidateWidth,
                                    double percentWidth, double hintWidth);

// `engine` may be none (a tab that is not active): then there is nothing to listen with.
AsyncResult<std::optional<SongPtr>> showHarmonyAnalysisDialog(QWidget* context, AppSettingsScope& settings,
                                                              AudioEngine* engine, SongPtr song);

class HarmonyAnalysisDialog : public QWidget {
    Q_OBJECT
  public:
    HarmonyAnalysisDialog(AppSettingsScope& settings, AudioEngine* engine, SongPtr song,
                          std::function<void(SongPtr)> apply, std::function<void()> cancel,
                          QWidget* parent = nullptr);
    ~HarmonyAnalysisDialog() override;

    HarmonyDialogState& state() { return *state_; }
    const HarmonyMasse& masse() const { return masse_; }
    // The bar rows of the current build; none when the song gives no chord candidates.
    HarmonyBarRows* barRows() const { return rows_; }
    QScrollArea* rowsScroll() const { return scroll_; }
    // Runs the state's operation, then builds the view anew.
    void act(const std::function<void(HarmonyDialogState&)>& operation);

  private:
    void rebuild();
    QWidget* buildContent(const CvStrings& strings, bool international);
    // The parts of the content, top to bottom.
    void addTitle(QVBoxLayout* v, QWidget* content, const CvStrings& strings);
    void addKeySection(QVBoxLayout* v, QWidget* content, const CvStrings& strings, bool international);
    void addSwitches(QVBoxLayout* v, QWidget* content, const CvStrings& strings);
    void addBarRows(QVBoxLayout* v, QWidget* content, const CvStrings& strings);
    void addFillEmpty(QVBoxLayout* v, QWidget* content, const CvStrings& strings);
    void addEffectAndButtons(QVBoxLayout* v, QWidget* content, const CvStrings& strings, bool international);
    // Opens the help browser at the topic of `helpId`.
    QWidget* helpButton(const QString& tip, const QString& helpId, QWidget* parent);

    AppSettingsScope& settings_;
    std::unique_ptr<HarmonyDialogState> state_;
    std::function<void(SongPtr)> apply_;
    std::function<void()> cancel_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    HarmonyBarRows* rows_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    HarmonyMasse masse_;
};

} // namespace cv
