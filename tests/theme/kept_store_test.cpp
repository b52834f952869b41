// The caches painting keeps: bounded by what their entries cost, and all emptied by one call, in
// every thread, when fonts or the colour scheme change.
#include "theme/kept_store.h"
#include "theme/picture_cache.h"

#include <QImage>
#include <QPainter>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>

using namespace cv;

TEST(KeptStore, KeepsWithinItsBoundAndLetsTheLeastRecentlyUsedGo) {
    KeptStore<QString, int> store(100);
    ASSERT_NE(store.keep(QStringLiteral("a"), 1, 40), nullptr);
    ASSERT_NE(store.keep(QStringLiteral("b"), 2, 40), nullptr);
    ASSERT_NE(store.find(QStringLiteral("a")), nullptr); // "b" is now the least recently used
    ASSERT_NE(store.keep(QStringLiteral("c"), 3, 40), nullptr);
    EXPECT_EQ(store.find(QStringLiteral("b")), nullptr);
    ASSERT_NE(store.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(*store.find(QStringLiteral("a")), 1);
    EXPECT_EQ(*store.find(QStringLiteral("c")), 3);
    EXPECT_LE(store.cost(), 100);
    // Dearer than the whole store: handed back as not kept, and nothing else goes for it.
    EXPECT_EQ(store.keep(QStringLiteral("d"), 4, 101), nullptr);
    EXPECT_EQ(store.count(), 2);
}

TEST(KeptStore, OneCallEmptiesTheStoresOfEveryThread) {
    KeptStore<QString, int> here(100);
    here.keep(QStringLiteral("a"), 1, 1);
    std::optional<bool> keptThere;
    std::optional<bool> emptiedThere;
    bool forgotten = false;
    std::mutex lock;
    std::condition_variable turn;
    std::thread other([&] {
        thread_local KeptStore<QString, int> there(100);
        there.keep(QStringLiteral("b"), 2, 1);
        {
            std::unique_lock l(lock);
            keptThere = there.find(QStringLiteral("b")) != nullptr;
            turn.notify_all();
            turn.wait(l, [&] { return forgotten; });
        }
        emptiedThere = there.find(QStringLiteral("b")) == nullptr && there.count() == 0;
    });
    {
        std::unique_lock l(lock);
        turn.wait(l, [&] { return keptThere.has_value(); });
        KeptStores::forgetAll();
        forgotten = true;
        turn.notify_all();
    }
    other.join();
    EXPECT_EQ(keptThere, true);
    EXPECT_EQ(emptiedThere, true);
    EXPECT_EQ(here.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(here.count(), 0);
    // Kept again after the change.
    here.keep(QStringLiteral("a"), 5, 1);
    ASSERT_NE(here.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(*here.find(QStringLiteral("a")), 5);
}

TEST(KeptStore, PicturesByNameAndOnTheGridShareTheStoreAndAreForgottenTogether) {
    QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::red);
    keepImage("dot", dot);
    EXPECT_EQ(keptImage("dot"), dot);
    EXPECT_TRUE(keptImage("other").isNull());

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    int painted = 0;
    const auto paint = [&](QPainter& q) {
        ++painted;
        q.fillRect(QRectF(2, 2, 10, 10), Qt::blue);
    };
    // A picture on the grid under the very bytes a named one was kept by is another picture.
    EXPECT_TRUE(paintKeptPicture(p, QRectF(0, 0, 12, 12), "dot", paint));
    EXPECT_TRUE(paintKeptPicture(p, QRectF(0, 0, 12, 12), "dot", paint));
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(keptImage("dot"), dot);

    KeptStores::forgetAll();
    EXPECT_TRUE(keptImage("dot").isNull());
    EXPECT_TRUE(paintKeptPicture(p, QRectF(0, 0, 12, 12), "dot", paint));
    EXPECT_EQ(painted, 2) << "painted anew after the change";
}

TEST(KeptStore, ForgettingPicturesEmptiesThePictureStoresOnly) {
    KeptStore<QString, int> outlines(100);
    KeptStore<QString, int> pictures(100, KeptKind::pictures);
    outlines.keep(QStringLiteral("a"), 1, 1);
    pictures.keep(QStringLiteral("a"), 2, 1);
    KeptStores::forgetPictures();
    EXPECT_NE(outlines.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(pictures.find(QStringLiteral("a")), nullptr);
    pictures.keep(QStringLiteral("a"), 3, 1);
    KeptStores::forgetAll();
    EXPECT_EQ(outlines.find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(pictures.find(QStringLiteral("a")), nullptr);
}

// The heap in use, where the sanitizers' allocator counts it.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

// A picture painted on keeps its painter's engine, several times the memory of a small picture's
// pixels: a store bounded by pixels would hold far more than its bound.
TEST(KeptStore, KeptPicturesHoldLittleMoreThanTheirPixels) {
    if (!__sanitizer_get_current_allocated_bytes)
        GTEST_SKIP() << "only a build with the sanitizers' allocator counts the heap";
    KeptStores::forgetAll();
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    (void)keptImage("start"); // the store of this thread exists and is empty
    constexpr int kPictures = 500;
    const QRectF area(0, 0, 12, 12);
    const size_t before = __sanitizer_get_current_allocated_bytes();
    for (int i = 0; i < kPictures; ++i) {
        PictureLook look;
        look << i;
        ASSERT_TRUE(paintKeptPicture(p, area, look.view(),
                                     [](QPainter& q) { q.fillRect(QRectF(1, 1, 10, 10), Qt::black); }));
    }
    const size_t grown = __sanitizer_get_current_allocated_bytes() - before;
    // 14 × 14 pixels a picture (a pixel of room on each side), its key and the store's node.
    const size_t pixels = size_t(kPictures) * 14 * 14 * 4;
    EXPECT_LT(grown, 2 * pixels) << "grown by " << grown << " bytes for " << pixels << " bytes of pixels";
    KeptStores::forgetAll();
}
