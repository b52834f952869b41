#pragma once
// The two questions the shell asks a tab's page: may the tab close, and what is its song. Each
// question is answered once through a shared result: asking again while one is open joins it.
// The page does not clear `pending` before acting; the answer operation clears it.

#include "buses/request_bus.h"
#include "model/song.h"
#include "platform/async_result.h"

#include <QList>
#include <QPointer>
#include <optional>

namespace cv {

enum class TabAktion { schliessen, kopie };

class TabAktionBus : public RequestBus {
  public:
    using RequestBus::RequestBus;
    // Destroying the bus disposes it: no asker waits for ever on a closed tab.
    ~TabAktionBus() override;

    std::optional<TabAktion> pending() const { return pending_; }
    // Whether the open close question is part of quitting the application.
    bool wegenBeenden() const { return wegenBeenden_; }
    bool isDisposed() const { return disposed_; }

    // While a close question is open: its result, unchanged and without notifying (the new
    // `wegenBeenden` is ignored). Otherwise posts a new question and notifies.
    AsyncResult<bool> schliessenAnfragen(bool wegenBeenden = false);
    // The song, or null when the page has none to give. Joins an open copy question.
    AsyncResult<SongPtr> kopieAnfragen();

    // Answer the open question, if any, once; a later answer does nothing.
    void schliessenAntworten(bool answer);
    void kopieAntworten(SongPtr song);

    // Answers an open close question with false and an open copy question with null. Questions
    // asked afterwards are answered so at once, without notifying.
    void dispose();

  private:
    std::optional<TabAktion> pending_;
    bool wegenBeenden_ = false;
    std::optional<AsyncCompleter<bool>> schliessen_;
    std::optional<AsyncCompleter<SongPtr>> kopie_;
    bool disposed_ = false;
};

// Asks each bus in turn whether its tab may close (for quitting), waiting for each answer: false at
// the first answer that is not true, without asking the rest; true when all agreed or there were
// none. A tab disposed while asked counts as a refusal; one already gone before its turn is skipped.
AsyncResult<bool> alleDuerfenSchliessen(const QList<QPointer<TabAktionBus>>& buses);

} // namespace cv
