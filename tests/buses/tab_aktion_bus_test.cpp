/*
 * Plays both sides of a tab's request bus: a question returns a future, and a listener of changed
 * reads pending() to learn what is asked and answers through the same bus. The first tests use one
 * bus at a time and check joined questions, the pending slot and disposal. The later ones pass
 * several buses to alleDuerfenSchliessen, which asks them one after another and folds the answers
 * into one result. Continuations run from posted work, so runPosted() has to come before a test
 * looks at what they collected.
 */
#include "buses/tab_aktion_bus.h"
#include "support/event_loop.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace cv;
using cv::test::runPosted;

TEST(TabAktionBus, ASecondCloseQuestionJoinsTheOpenOneAndBothAskersGetOneAnswer) {
    TabAktionBus bus;
    QSignalSpy spy(&bus, &RequestBus::changed);
    auto first = bus.schliessenAnfragen();
    auto second = bus.schliessenAnfragen(/*wegenBeenden=*/true);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(spy.count(), 1) << "one question, one dialog";
    EXPECT_EQ(bus.pending(), TabAktion::schliessen);
    EXPECT_FALSE(bus.wegenBeenden()) << "the joining call's flag is ignored";

    std::vector<bool> answers;
    first.then([&](bool ok) { answers.push_back(ok); });
    second.then([&](bool ok) { answers.push_back(ok); });
    bus.schliessenAntworten(true);
    // The answer before this one has already ended the question, so this false finds nothing to
    // answer and both askers still receive true.
    bus.schliessenAntworten(false); // no question open: nothing
    runPosted();
    EXPECT_EQ(answers, (std::vector{true, true}));
    EXPECT_EQ(bus.pending(), std::nullopt);

    // The next question is a new one.
    auto third = bus.schliessenAnfragen(true);
    EXPECT_FALSE(third == first);
    EXPECT_TRUE(bus.wegenBeenden());
    EXPECT_EQ(spy.count(), 2);
}

TEST(TabAktionBus, ACopyAskedDuringAnOpenCloseIsAnsweredAndTheCloseStaysOpen) {
    TabAktionBus bus;
    const SongPtr song = Song::make({.title = QStringLiteral("Kopie")});
    // A page: answers copies at once, leaves the close to its running confirmation.
    QObject::connect(&bus, &RequestBus::changed, [&] {
        if (bus.pending() == TabAktion::kopie) bus.kopieAntworten(song);
    });
    auto close = bus.schliessenAnfragen();
    auto copy = bus.kopieAnfragen();
    EXPECT_EQ(copy.value(), song);
    EXPECT_FALSE(close.isComplete());
    EXPECT_EQ(bus.pending(), std::nullopt) << "the copy answer cleared the shared slot";
    // The close can still be answered although pending() is already empty, so an empty slot does
    // not mean that no close question is open.
    bus.schliessenAntworten(false);
    EXPECT_EQ(close.value(), false);
}

TEST(TabAktionBus, DisposingAnswersOpenQuestionsNoAndNone) {
    auto bus = std::make_unique<TabAktionBus>();
    auto close = bus->schliessenAnfragen();
    auto copy = bus->kopieAnfragen();
    bus->dispose();
    EXPECT_EQ(close.value(), false);
    // The answer is itself a null song, so value() holds a pointer that is null. Completion is
    // checked first because an unanswered future has no value to dereference.
    ASSERT_TRUE(copy.isComplete());
    EXPECT_EQ(*copy.value(), nullptr);
    // Asked after disposal: answered so at once, without a listener being called.
    QSignalSpy spy(bus.get(), &RequestBus::changed);
    EXPECT_EQ(bus->schliessenAnfragen().value(), false);
    EXPECT_EQ(spy.count(), 0);

    // Destroying a bus disposes it.
    auto other = std::make_unique<TabAktionBus>();
    auto open = other->schliessenAnfragen();
    // The future outlives its bus: destruction completes it with false, so nobody is left waiting
    // for a tab that is gone.
    other.reset();
    EXPECT_EQ(open.value(), false);
}

namespace {

// A tab's page that answers the close question with a fixed answer, at once or when told.
struct FakePage {
    TabAktionBus bus;
    bool agree = true;
    bool answerAtOnce = true;
    int asked = 0;
    // The handler captures this, so a page must not move once built. The tests keep pages behind
    // unique_ptr, and a growing vector then moves only the pointers.
    FakePage() {
        QObject::connect(&bus, &RequestBus::changed, [this] {
            if (bus.pending() != TabAktion::schliessen) return;
            ++asked;
            EXPECT_TRUE(bus.wegenBeenden());
            if (answerAtOnce) bus.schliessenAntworten(agree);
        });
    }
};

// Yields nullopt if the chain is still waiting after the posted work ran. That equals neither true
// nor false, so a stalled chain fails the caller's comparison.
std::optional<bool> closeAll(std::vector<std::unique_ptr<FakePage>>& pages) {
    QList<QPointer<TabAktionBus>> buses;
    for (auto& p : pages)
        buses.append(&p->bus);
    auto result = alleDuerfenSchliessen(buses);
    runPosted();
    return result.value();
}

} // namespace

TEST(AlleDuerfenSchliessen, StopsAtTheFirstRefusalWithoutAskingTheRest) {
    std::vector<std::unique_ptr<FakePage>> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(std::make_unique<FakePage>());
    pages[1]->agree = false;
    EXPECT_EQ(closeAll(pages), false);
    EXPECT_EQ(pages[0]->asked, 1);
    EXPECT_EQ(pages[1]->asked, 1);
    EXPECT_EQ(pages[2]->asked, 0);

    for (auto& p : pages)
        p->agree = true;
    EXPECT_EQ(closeAll(pages), true);
    // The counters run on across both rounds: the first two pages have now been asked twice, this
    // one only in the round where nobody refused.
    EXPECT_EQ(pages[2]->asked, 1);

    pages.clear();
    EXPECT_EQ(closeAll(pages), true) << "no tabs: nothing to refuse";
}

TEST(AlleDuerfenSchliessen, WaitsForEachAnswerAndATabDisposedMeanwhileRefuses) {
    std::vector<std::unique_ptr<FakePage>> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(std::make_unique<FakePage>());
    pages[1]->answerAtOnce = false; // its dialog is open
    QList<QPointer<TabAktionBus>> buses;
    for (auto& p : pages)
        buses.append(&p->bus);
    auto result = alleDuerfenSchliessen(buses);
    runPosted();
    EXPECT_FALSE(result.isComplete());
    EXPECT_EQ(pages[1]->asked, 1);
    EXPECT_EQ(pages[2]->asked, 0) << "one dialog at a time";

    // Destroying the page disposes its bus, which answers the open question with false. That
    // counts as a refusal and ends the chain before the third page.
    pages[1].reset(); // the tab goes away while its answer is awaited
    runPosted();
    EXPECT_EQ(result.value(), false);
    EXPECT_EQ(pages[2]->asked, 0);
}

TEST(AlleDuerfenSchliessen, ATabGoneBeforeItsTurnIsSkipped) {
    std::vector<std::unique_ptr<FakePage>> pages;
    for (int i = 0; i < 2; ++i)
        pages.push_back(std::make_unique<FakePage>());
    pages[0]->answerAtOnce = false;
    QList<QPointer<TabAktionBus>> buses;
    for (auto& p : pages)
        buses.append(&p->bus);
    auto result = alleDuerfenSchliessen(buses);
    // No question is open on this page yet, so its end produces no refusal; the QPointer in the
    // list turns null and the chain passes over it.
    pages[1].reset();
    // No posted work has run since the call, so the first page must have been asked within it. An
    // answer given without an open question would be lost and the result would stay incomplete.
    pages[0]->bus.schliessenAntworten(true);
    runPosted();
    EXPECT_EQ(result.value(), true);
}
