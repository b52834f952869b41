/*
 * Checks a bus that holds at most one export request: a new request overwrites the pending one and
 * notifies, and taking it empties the slot silently.
 */
#include "audio/audio_export_bus.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace cv;

TEST(AudioExportBus, NewerRequestReplacesAnUntakenOneAndTakeClears) {
    AudioExportBus bus;
    QSignalSpy spy(&bus, &AudioExportBus::changed);
    EXPECT_EQ(bus.pending(), std::nullopt);

    bus.requestExport(AudioExportFormat::wav);
    bus.requestExport(AudioExportFormat::midi);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(bus.pending(), AudioExportFormat::midi);

    EXPECT_EQ(bus.take(), AudioExportFormat::midi);
    EXPECT_EQ(bus.pending(), std::nullopt);
    EXPECT_EQ(bus.take(), std::nullopt) << "nothing is queued behind a taken request";
    EXPECT_EQ(spy.count(), 2) << "taking does not notify";
}

TEST(AudioExportBus, ListenerTakesTheRequestWhenNotified) {
    AudioExportBus bus;
    QList<AudioExportFormat> handled;
    // The connection is direct, so the request is taken inside requestExport, before the next one
    // could overwrite it. Two equal requests are therefore both handled.
    QObject::connect(&bus, &AudioExportBus::changed, [&] {
        if (auto f = bus.take()) handled << *f;
    });
    bus.requestExport(AudioExportFormat::wav);
    bus.requestExport(AudioExportFormat::wav);
    EXPECT_EQ(handled, (QList<AudioExportFormat>{AudioExportFormat::wav, AudioExportFormat::wav}));
}
