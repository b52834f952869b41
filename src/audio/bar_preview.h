#pragma once
// One bar played on the audition channel: a chord for the bar's length with the bar's melody,
// each key turned on and off by a timer of its own. Stopping releases only the keys it sounded.

#include "audio/audio_engine.h"
#include "model/bar.h"

#include <QList>
#include <QSet>
#include <optional>

namespace cv {

class BarPreview {
  public:
    explicit BarPreview(AudioEngine& engine) : engine_(engine) {}
    ~BarPreview() { stop(); }
    BarPreview(const BarPreview&) = delete;
    BarPreview& operator=(const BarPreview&) = delete;

    void play(int tempoBpm, const std::optional<QString>& chord, const QList<Note>& notes,
              double barLengthBeats);
    void stop();
    const QSet<int>& sounding() const { return sounding_; }

  private:
    void on(const QList<int>& keys, int velocity);
    void off(const QList<int>& keys);
    void after(std::int64_t ms, std::function<void()> action);

    AudioEngine& engine_;
    std::vector<std::unique_ptr<PendingTimer>> timers_;
    QSet<int> sounding_;
};

} // namespace cv
