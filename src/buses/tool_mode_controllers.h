#pragma once
// The pointer tools of a tab's song toolbar, one small notifier each. Only one tool is on at a
// time, but the controllers do not enforce it: whoever switches a tool on first ends the others
// through ToolModes::endAllBut.

#include "buses/request_bus.h"
#include "model/marker_kind.h"
#include "model/volta.h"

#include <QString>
#include <optional>
#include <utility>

namespace cv {

enum class VoltaModeState { idle, settingVolta1, settingVolta2 };

// The volta tool: first the first ending's bars, then the second's.
class VoltaModeController : public RequestBus {
  public:
    using RequestBus::RequestBus;

    VoltaModeState state() const { return state_; }
    std::optional<int> volta1Start() const { return volta1Start_; }
    std::optional<int> volta1End() const { return volta1End_; }

    // Only from idle: start with the first ending.
    void activate();
    // From any state: store (or replace) the first ending's range, go on to the second.
    void commitVolta1(int first, int last);
    // With a first range stored: the pair of both endings, back to idle. Otherwise as cancel(), null.
    VoltaPairPtr commitVolta2(int first, int last);
    void cancel();

  private:
    void setIdle();
    VoltaModeState state_ = VoltaModeState::idle;
    std::optional<int> volta1Start_;
    std::optional<int> volta1End_;
};

enum class SectionModeState { idle, placing };

class SectionModeController : public RequestBus {
  public:
    using RequestBus::RequestBus;

    SectionModeState state() const { return state_; }
    const std::optional<QString>& label() const { return label_; }

    // A blank label is ignored; another label while placing replaces the one waiting.
    void activate(const QString& label);
    void complete();

  private:
    SectionModeState state_ = SectionModeState::idle;
    std::optional<QString> label_;
};

enum class MarkerPlaceState { idle, placing };

class MarkerPlaceController : public RequestBus {
  public:
    using RequestBus::RequestBus;

    MarkerPlaceState state() const { return state_; }
    std::optional<MarkerKind> kind() const { return kind_; }
    // The repeat barline kind the page placed last; written by the page.
    std::optional<MarkerKind> lastRepeatKind() const { return lastRepeatKind_; }
    void setLastRepeatKind(MarkerKind kind) { lastRepeatKind_ = kind; }

    void activate(MarkerKind kind);
    void deactivate();
    // After a mark was placed, the workspace skips its next unfocus on a background click once.
    void suppressBackgroundUnfocusOnce() { suppressBackgroundUnfocus_ = true; }
    bool takeSuppressBackgroundUnfocus() { return std::exchange(suppressBackgroundUnfocus_, false); }

  private:
    MarkerPlaceState state_ = MarkerPlaceState::idle;
    std::optional<MarkerKind> kind_;
    bool suppressBackgroundUnfocus_ = false;
    std::optional<MarkerKind> lastRepeatKind_;
};

// One flag; activate and cancel notify only on a change.
class ToolFlagController : public RequestBus {
  public:
    using RequestBus::RequestBus;

    bool active() const { return active_; }
    void activate() { setActive(true); }
    void cancel() { setActive(false); }

  protected:
    void setActive(bool active);
    bool active_ = false;
};

// Note-edit mode (the keyboard step cursor).
class NoteEditModeController : public ToolFlagController {
  public:
    using ToolFlagController::ToolFlagController;
    // Flips the flag and always notifies.
    void toggle();
};

class TextToolController : public ToolFlagController {
  public:
    using ToolFlagController::ToolFlagController;
};

class CutModeController : public ToolFlagController {
  public:
    using ToolFlagController::ToolFlagController;
    void setActive(bool active) { ToolFlagController::setActive(active); }
    void deactivate() { setActive(false); }
};

enum class PointerTool { volta, section, marker, noteEdit, cut, text };

// The tab's tool controllers, owned by the tab.
struct ToolModes {
    VoltaModeController volta;
    SectionModeController section;
    MarkerPlaceController marker;
    NoteEditModeController noteEdit;
    CutModeController cut;
    TextToolController text;

    // Ends every tool but `keep` (each notifying only when it was on).
    void endAllBut(std::optional<PointerTool> keep);
    void endAll() { endAllBut(std::nullopt); }
};

} // namespace cv
