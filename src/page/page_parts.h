#pragma once
// The page with its parts by name, for code that drives one part of it on its own: the page's tests,
// benches and fuzzing. The workspace sees HostedPage only and each part sees PageContext; neither
// sees this, and nothing outside the page's folder sees the controller that implements it.

#include "page/chord_voicing_cache.h"
#include "page/hosted_page.h"

namespace cv {

class LineHost;
class LiveResizeNotifier;
class PageBarSelect;
class PageDialogs;
class PageGestures;
class PageIntents;
class PageMidiEntry;
class PageNoteKeys;
class PageNoteTaps;
class PagePlayback;
class PageSelection;
class PageSheetMenus;
class PageTools;
struct PageItems;

class PageParts : public HostedPage {
  public:
    using HostedPage::HostedPage;

    // The items of the last build.
    virtual const PageItems& items() const = 0;
    // Builds now: the scene follows the state, then the publications are queued for after the frame.
    virtual void build() = 0;
    // A line reports its layout after laying out; a changed report lays the page out again.
    virtual void reportLineLayout(int line, const LineLayout& layout) = 0;
    // Bar views register themselves by their song index; a newer registration of an index wins.
    virtual void registerBar(int bar, QObject* view) = 0;
    virtual void unregisterBar(int bar, QObject* view) = 0;
    // Per bar and chord slot, the voicings of the current song in `style`.
    virtual const SongVoicings& chordVoicingsCached(ChordVoicingStyle style) = 0;
    virtual const ChordVoicingCache& voicingCache() const = 0;
    // Whether the last close question was answered so that the tab may close.
    virtual bool closeAgreed() const = 0;

    // The parts the page hands requests to.
    virtual PageTools& tools() const = 0;
    virtual PageIntents& intents() const = 0;
    virtual PageDialogs& dialogs() const = 0;
    virtual PageMidiEntry& midiEntry() const = 0;
    virtual PagePlayback& playback() const = 0;
    virtual PageGestures& gestures() const = 0;
    virtual PageSelection& selection() const = 0;
    virtual PageBarSelect& barSelect() const = 0;
    virtual PageNoteTaps& noteTaps() const = 0;
    virtual PageNoteKeys& noteKeys() const = 0;
    virtual PageSheetMenus& menus() const = 0;
    // What a line hands its bars, and the tail of a chord resize drag they follow.
    virtual LineHost& barHost() = 0;
    virtual LiveResizeNotifier& liveTail() = 0;
};

// A page over the start song, with its parts by name.
std::unique_ptr<PageParts> makePageParts(PageSheetInputs inputs, PageSheetServices services,
                                         QObject* parent = nullptr);

} // namespace cv
