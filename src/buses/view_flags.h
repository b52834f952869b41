#pragma once
// Small notifiers that many views of a tab read through a scope (an explicit context object handed
// to the views): the print preview and its look, the triplet being entered slot by slot, the
// chord-notes mode, the diatonic peek keys and the end of the splash screen. A view that reads
// through a scope's of() is rebuilt when the value changes; a null scope means "no scope above".

#include "buses/request_bus.h"
#include "buses/view_dependents.h"
#include "platform/async_result.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace cv {

enum class PrintModeVariant { off, formal, handwritten };

class PrintModeController : public RequestBus {
  public:
    using RequestBus::RequestBus;

    PrintModeVariant variant() const { return variant_; }
    // The last look other than off (handwritten at first).
    PrintModeVariant lastVariant() const { return lastVariant_; }

    // From off to the last look; from a look to off.
    void toggle();
    void setVariant(PrintModeVariant v);

  private:
    PrintModeVariant variant_ = PrintModeVariant::off;
    PrintModeVariant lastVariant_ = PrintModeVariant::handwritten;
};

// The triplet the user enters into one bar slot by slot. Active while one or two of its three
// slots are filled; each slot lasts two thirds of the note value.
class TupletBuildupController : public RequestBus {
  public:
    using RequestBus::RequestBus;

    std::optional<int> barIdx() const { return barIdx_; }
    double startBeat() const { return startBeat_; }
    const std::set<int>& filledSlots() const { return filledSlots_; }
    double noteValue() const { return noteValue_; }
    bool resumed() const { return resumed_; }

    bool isActive() const { return !filledSlots_.empty() && filledSlots_.size() < 3; }
    // A new triplet with slot 0 filled; always notifies.
    void start(int barIdx, double noteValue, double startBeat);
    // Nothing while no slot is filled or for a slot outside 0 to 2; notifies when the set changed.
    void addAt(int slot);
    std::optional<int> nextSlot() const;
    double slotBeat(int slot) const { return startBeat_ + slot * noteValue_ * 2.0 / 3.0; }
    // Back to empty; notifies unless it was empty (no bar and no filled slot).
    void reset();
    // Takes up a triplet from notes already in the song (slots outside 0 to 2 are ignored); with no
    // slot it resets.
    void resumeFromExisting(int barIdx, const std::set<int>& filled, double startBeat, double noteValue);

  private:
    std::optional<int> barIdx_;
    double startBeat_ = 0.0;
    std::set<int> filledSlots_;
    double noteValue_ = 0.0;
    bool resumed_ = false;
};

// A bool notifier that notifies only on a change.
class FlagNotifier : public RequestBus {
  public:
    using RequestBus::RequestBus;
    bool value() const { return value_; }
    void setValue(bool value);

  private:
    bool value_ = false;
};

// An int notifier that notifies only on a change.
class IntNotifier : public RequestBus {
  public:
    using RequestBus::RequestBus;
    int value() const { return value_; }
    void setValue(int value) {
        if (value == value_) return;
        value_ = value;
        emit changed();
    }

  private:
    int value_ = 0;
};

// A tab's chord-notes mode: its bars are drawn as if they had no own notes; the song is unchanged.
class ChordNotesMode : public FlagNotifier {
  public:
    using FlagNotifier::FlagNotifier;
    // Flips the mode and returns the new value.
    bool toggle();
};

// ⌥ and ⌘ held: notes rows tell the notes of the key from the others. One per application.
class DiatonicPeek : public FlagNotifier {
  public:
    using FlagNotifier::FlagNotifier;
};

// A scope over a notifier: views that read it are rebuilt whenever it notifies.
template <typename Notifier> class NotifierScope {
  public:
    explicit NotifierScope(Notifier& notifier) : notifier_(notifier) {
        connection_ =
            QObject::connect(&notifier_, &RequestBus::changed, [deps = dependents_] { deps->rebuildAll(); });
    }
    NotifierScope(const NotifierScope&) = delete;
    NotifierScope& operator=(const NotifierScope&) = delete;
    ~NotifierScope() { QObject::disconnect(connection_); }

    int dependentCount() const { return dependents_->count(); }

  protected:
    Notifier& read(QObject* view, std::function<void()> rebuild) const {
        dependents_->add(view, std::move(rebuild));
        return notifier_;
    }
    Notifier& notifier_;

  private:
    std::shared_ptr<ViewDependents> dependents_ = std::make_shared<ViewDependents>();
    QMetaObject::Connection connection_;
};

class PrintModeScope : public NotifierScope<PrintModeController> {
  public:
    using NotifierScope::NotifierScope;
    // Whether a print look is shown; false without a scope.
    static bool of(const PrintModeScope* scope, QObject* view, std::function<void()> rebuild);
    // The look in force; off without a scope.
    static PrintModeVariant variantOf(const PrintModeScope* scope, QObject* view,
                                      std::function<void()> rebuild);
};

class TupletBuildupScope : public NotifierScope<TupletBuildupController> {
  public:
    using NotifierScope::NotifierScope;
    // The scope must exist.
    TupletBuildupController& of(QObject* view, std::function<void()> rebuild) const {
        return read(view, std::move(rebuild));
    }
};

class ChordNotesModeScope : public NotifierScope<ChordNotesMode> {
  public:
    using NotifierScope::NotifierScope;
    // The tab's mode; false without a scope.
    static bool of(const ChordNotesModeScope* scope, QObject* view, std::function<void()> rebuild);
};

class DiatonicPeekScope : public NotifierScope<DiatonicPeek> {
  public:
    using NotifierScope::NotifierScope;
    // The peek; false without a scope.
    static bool of(const DiatonicPeekScope* scope, QObject* view, std::function<void()> rebuild);
};

// Carries the result that completes when the splash screen has faded out; registers nothing.
class SplashDoneScope {
  public:
    explicit SplashDoneScope(AsyncResult<Done> splashDone) : splashDone_(std::move(splashDone)) {}
    // Without a scope: a result that is already complete, so an awaiting step goes on in the next
    // turn of the event loop.
    static AsyncResult<Done> of(const SplashDoneScope* scope);

  private:
    AsyncResult<Done> splashDone_;
};

} // namespace cv
