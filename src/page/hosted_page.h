#pragma once
// The page as the workspace that hosts it sees it: made from the tab's inputs and the application's
// services, handed new inputs and the part of its scene a view shows, and given its file side. The
// workspace needs nothing else of the page, so it never sees the page's controller.

#include "page/page_context.h"
#include "platform/async_result.h"

#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

namespace cv {

struct NoticeDisplays;

enum class CloseChoice { save, discard, cancel };

// The file side of the page (saving, the unsaved-changes question, the tab's backup), installed by
// the code that reads and writes the song's files.
struct PageFileSide {
    // The unsaved-changes question; forTab picks the tab-close wording over the quit wording.
    std::function<AsyncResult<CloseChoice>(bool forTab)> askClose;
    // Saves in place (asking for a location when the song has none, without the first-save notice).
    std::function<AsyncResult<Done>()> save;
    // Deletes the tab's crash-recovery backup when one was written.
    std::function<AsyncResult<Done>()> deleteBackup;
    // The backup interval in minutes changed (0: off).
    std::function<void(int minutes)> setBackupMinutes;
};

class HostedPage : public PageContext {
  public:
    using PageContext::PageContext;

    // Bars of the start song: four lines of the default four bars.
    static constexpr int kStartBars = 16;
    // The constant song a new page starts with.
    static SongPtr startSong();

    // The workspace built the page anew: listeners move to whichever bus, controller, engine or
    // MIDI input changed.
    virtual void updateInputs(PageSheetInputs next) = 0;
    // The part of the scene a view shows. A song of more than kLazyLines lines gets the items of the
    // lines near it only; none given (no view) builds every line.
    virtual void setShownRect(std::optional<QRectF> rect) = 0;
    static constexpr int kLazyLines = 250;
    // How far above and below the shown part lines are built.
    static constexpr double kShownMargin = 1200;
    // How many lines of the margins a build makes at most; the rest follow in the next frames.
    static constexpr int kMarginLinesPerFrame = 2;
    virtual void setFileSide(PageFileSide side) = 0;
    // Where the page's refusals and notices are shown (the window's status pill and snack bar).
    virtual void setNoticeDisplays(const NoticeDisplays& displays) = 0;
    // Whether a field the page opens waits for the keyboard: what is typed meanwhile is the field's.
    virtual bool typingAhead() const = 0;
    virtual const std::optional<QString>& filePath() const = 0;
    virtual void setFilePath(std::optional<QString> path) = 0;
    // How many times the page was built, and how many times a build laid a line out.
    virtual int buildCount() const = 0;
    virtual int lineLayoutCount() const = 0;
};

// A page over the start song.
std::unique_ptr<HostedPage> makeHostedPage(PageSheetInputs inputs, PageSheetServices services,
                                           QObject* parent = nullptr);

} // namespace cv
