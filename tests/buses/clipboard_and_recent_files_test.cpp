/*
 * Checks a clipboard holding one of two kinds of content, a recent-files list capped at fifteen,
 * and a preset folder listing, mostly by counting RequestBus::changed with QSignalSpy. The
 * recent-files tests run on a MemoryPreferenceStore, so they can compare the controller's state
 * with the raw values under its two keys and count the writes. A second controller built on the
 * same store, or a store filled by hand first, exercises the loading path. Spies are attached or
 * cleared after setup, so they count just the calls under test.
 */
#include "buses/noten_ablage.h"
#include "buses/preset_bus.h"
#include "buses/recent_files_controller.h"
#include "platform/memory_preference_store.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cv;
using namespace Qt::StringLiterals;
using cv::test::runPosted;

TEST(NotenAblage, StoringOneKindEmptiesTheOther) {
    NotenAblage ablage;
    QSignalSpy spy(&ablage, &RequestBus::changed);
    EXPECT_FALSE(ablage.hatInhalt());
    const ChordBar chord{.startBeat = 0, .lengthBeats = 4, .chord = u"F7"_s};
    ablage.akkordeMerken({chord});
    EXPECT_TRUE(ablage.hatInhalt());
    const BarPtr bar = Bar::make();
    // The same bar twice gives two entries: the clipboard keeps the sequence as given and does not
    // merge duplicates.
    ablage.takteMerken({bar, bar});
    EXPECT_TRUE(ablage.akkorde().isEmpty());
    EXPECT_EQ(ablage.takte().size(), 2);
    ablage.akkordeMerken({chord});
    EXPECT_TRUE(ablage.takte().isEmpty());
    EXPECT_EQ(ablage.akkorde(), QList<ChordBar>{chord});
    ablage.akkordeMerken({});
    EXPECT_FALSE(ablage.hatInhalt());
    // One signal for each of the four stores: emptying the other kind adds none of its own, and
    // storing an empty list counts as a change as well.
    EXPECT_EQ(spy.count(), 4);
}

namespace {

QString path(int i) {
    return u"/songs/Lied %1.cvt"_s.arg(i);
}
QString bookmark(int i) {
    return u"bm-%1"_s.arg(i);
}

} // namespace

TEST(RecentFilesController, AddingPutsThePathFirstAndDropsTheOldestPastFifteen) {
    MemoryPreferenceStore store;
    RecentFilesController recent(store);
    QSignalSpy spy(&recent, &RequestBus::changed);
    for (int i = 1; i <= 15; ++i)
        recent.add(path(i), bookmark(i));
    EXPECT_EQ(recent.paths().size(), 15);
    EXPECT_EQ(recent.paths().first(), path(15));

    // The list is full with 15 first and 1 last, so the sixteenth path pushes out path(1).
    recent.add(path(16), bookmark(16));
    EXPECT_EQ(recent.paths().size(), 15);
    EXPECT_EQ(recent.paths().first(), path(16));
    EXPECT_FALSE(recent.paths().contains(path(1)));
    EXPECT_EQ(recent.bookmarkFor(path(1)), std::nullopt) << "the dropped path's bookmark goes too";

    // A listed path moves to the front; the others keep their order; no bookmark keeps the old one.
    recent.add(path(8), std::nullopt);
    EXPECT_EQ(recent.paths().mid(0, 3), (QStringList{path(8), path(16), path(15)}));
    // With 8 moved to the front the list runs 8, 16, 15, 14, 13, 12, 11, 10, 9, 7, so index 8
    // holds 9 and index 9 holds 7: the gap has closed.
    EXPECT_EQ(recent.paths().mid(8, 2), (QStringList{path(9), path(7)}));
    EXPECT_EQ(recent.bookmarkFor(path(8)), bookmark(8));

    // The first path again, with no or the same bookmark: nothing written, nobody told.
    spy.clear();
    const int writes = store.writeCount();
    recent.add(path(8), std::nullopt);
    recent.add(path(8), bookmark(8));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(store.writeCount(), writes);
    // A different bookmark is a change even though the order of the paths stays the same, so this
    // call does notify.
    recent.add(path(8), u"bm-new"_s);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(recent.bookmarkFor(path(8)), u"bm-new"_s);

    EXPECT_EQ(store.rawValue(RecentFilesController::kPathsKey).toStringList(), recent.paths());
}

TEST(RecentFilesController, BothKeysAreWrittenAndReadBack) {
    MemoryPreferenceStore store;
    {
        // The inner scope ends this controller before the next is built, so the second one can
        // know the list only through the store.
        RecentFilesController recent(store);
        recent.add(u"/a.cvt"_s, u"A"_s);
        recent.add(u"/b.cvt"_s, u"B"_s);
        recent.add(u"/a.cvt"_s, std::nullopt); // order of bookmarks stays the order they came in
    }
    // The comparison is on the exact text, so member order and the compact form without spaces
    // both count.
    EXPECT_EQ(store.stringValue(RecentFilesController::kBookmarksKey), uR"({"/a.cvt":"A","/b.cvt":"B"})"_s);
    RecentFilesController reloaded(store);
    EXPECT_EQ(reloaded.paths(), (QStringList{u"/a.cvt"_s, u"/b.cvt"_s}));
    EXPECT_EQ(reloaded.bookmarkFor(u"/b.cvt"_s), u"B"_s);
    // The spy is attached after the constructor has run and still sees the signal, because the
    // notification waits for the event loop; runPosted() delivers it. Listeners connected right
    // after construction therefore miss nothing.
    QSignalSpy spy(&reloaded, &RequestBus::changed);
    runPosted();
    EXPECT_EQ(spy.count(), 1) << "the load notifies once, after construction";
}

TEST(RecentFilesController, LoadingKeepsOnlyPathsWithBookmarks) {
    struct Case {
        const char* name;
        QVariant paths;
        QVariant bookmarks;
        QStringList expected;
    };
    QStringList twenty;
    QString allBookmarks = u"{"_s;
    for (int i = 1; i <= 20; ++i) {
        twenty << path(i);
        allBookmarks += u"\"%1\":\"%2\"%3"_s.arg(path(i), bookmark(i), i < 20 ? u","_s : u"}"_s);
    }
    // The path list sets the order and the bookmarks act as a filter: with a, b, c listed and
    // bookmarks for c, a and x, the result is a, c. One member that is not a string voids the
    // whole object, so a is lost along with b.
    const Case cases[] = {
        {"no bookmarks key", QStringList{u"/a.cvt"_s}, QVariant(), {}},
        {"broken JSON", QStringList{u"/a.cvt"_s}, u"{\"/a.cvt\":"_s, {}},
        {"not an object", QStringList{u"/a.cvt"_s}, u"[\"/a.cvt\"]"_s, {}},
        {"a member that is no text",
         QStringList{u"/a.cvt"_s, u"/b.cvt"_s},
         uR"({"/a.cvt":"A","/b.cvt":2})"_s,
         {}},
        {"some without",
         QStringList{u"/a.cvt"_s, u"/b.cvt"_s, u"/c.cvt"_s},
         uR"({"/c.cvt":"C","/a.cvt":"A","/x":"X"})"_s,
         {u"/a.cvt"_s, u"/c.cvt"_s}},
        {"twenty paths", twenty, allBookmarks, twenty.mid(0, 15)},
        {"no list", 5, uR"({"/a.cvt":"A"})"_s, {}},
    };
    for (const Case& c : cases) {
        MemoryPreferenceStore store;
        store.setValue(RecentFilesController::kPathsKey, c.paths);
        // An invalid QVariant stands for a key that was never written, which differs from a key
        // holding unusable text.
        if (c.bookmarks.isValid()) store.setValue(RecentFilesController::kBookmarksKey, c.bookmarks);
        // Taken after the setup writes, so that a write by the constructor alone would show as a
        // difference.
        const int writes = store.writeCount();
        RecentFilesController recent(store);
        EXPECT_EQ(recent.paths(), c.expected) << c.name;
        // Bookmarks are trimmed along with the paths: in the case of twenty, those of paths 16 to
        // 20 must not stay behind.
        for (const auto& [p, b] : recent.bookmarks())
            EXPECT_TRUE(c.expected.contains(p)) << c.name;
        EXPECT_EQ(store.writeCount(), writes) << c.name << ": loading writes nothing back";
    }
}

TEST(RecentFilesController, RemovingAPathWhoseFileIsGone) {
    MemoryPreferenceStore store;
    RecentFilesController recent(store);
    recent.add(u"/gone.cvt"_s, u"G"_s);
    recent.add(u"/kept.cvt"_s, u"K"_s);
    QSignalSpy spy(&recent, &RequestBus::changed);
    recent.remove(u"/never.cvt"_s);
    EXPECT_EQ(spy.count(), 0);
    recent.remove(u"/gone.cvt"_s);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(recent.paths(), QStringList{u"/kept.cvt"_s});
    EXPECT_EQ(recent.bookmarkFor(u"/gone.cvt"_s), std::nullopt);
    EXPECT_EQ(store.stringValue(RecentFilesController::kBookmarksKey), uR"({"/kept.cvt":"K"})"_s);
}

TEST(PresetBus, RefreshListsTheChosenFolderAndNotifies) {
    QTemporaryDir dir;
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough because the listing does not need valid content.
    QFile(dir.filePath(u"Ballade.cvt"_s)).open(QIODevice::WriteOnly);
    FixedStandardFolders folders(dir.filePath(u"docs"_s), dir.filePath(u"support"_s));
    PathBookmarkService service;
    CvSecureBookmarks bookmarks(service);
    PresetStore presetStore(bookmarks, folders);
    PresetBus bus(presetStore);
    QSignalSpy spy(&bus, &RequestBus::changed);
    EXPECT_TRUE(bus.presets().isEmpty());
    // Choosing a folder alone neither lists nor notifies; the list changes with refresh().
    bus.setFolder(dir.path(), bookmarks.create(dir.path()));
    EXPECT_EQ(spy.count(), 0);
    bus.refresh();
    EXPECT_EQ(spy.count(), 1);
    ASSERT_EQ(bus.presets().size(), 1);
    EXPECT_EQ(bus.presets()[0], (PresetInfo{u"Ballade"_s, dir.filePath(u"Ballade.cvt"_s)}));
}
