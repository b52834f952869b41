#pragma once
// The shell's engine loads its SoundFont on a thread of its own after the first frame. A bench that
// measures steps of the shell waits for the load first, or its steps would measure the load beside
// them (a tenth of a second of page faults and memory traffic on another core).
#include "audio/audio_engine.h"

#include <QElapsedTimer>
#include <QThread>

// Runs frames (`settle`) until `engine` is ready or has found no output, for five seconds at most.
template <typename Settle> void waitForSoundFont(const cv::AudioEngine& engine, Settle settle) {
    QElapsedTimer waited;
    waited.start();
    while (!engine.isReady() && !engine.unavailable() && waited.elapsed() < 5'000) {
        QThread::msleep(5);
        settle();
    }
}
