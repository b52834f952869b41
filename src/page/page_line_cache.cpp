#include "page/page_line_cache.h"

#include "model/song_geometry.h"

#include <algorithm>

namespace cv {

namespace {

// The song's fields the title block's room reads.
bool sameTitleRoom(const Song& a, const Song& b) {
    return a.title == b.title && a.composer == b.composer && a.feel == b.feel && a.playStyle == b.playStyle;
}

// Whether bars [from, to) are the same objects in both songs.
bool sameBars(const Song& a, const Song& b, int from, int to) {
    if (to > int(a.bars.size()) || to > int(b.bars.size())) return false;
    for (int i = std::max(0, from); i < to; ++i) {
        if (a.bars[i] != b.bars[i]) return false;
    }
    return true;
}

} // namespace

PageLineCache::PageLineCache(const PageGeometryInputs& in) : song_(in.song), frame_(in) {
    frame_.song.reset();
}

std::shared_ptr<PageLineCache> PageLineCache::following(const std::shared_ptr<PageLineCache>& previous,
                                                        const PageGeometryInputs& in) {
    if (previous && previous->madeFor(in)) return previous;
    auto next = std::make_shared<PageLineCache>(in);
    if (previous) next->keepFrom(*previous);
    return next;
}

bool PageLineCache::madeFor(const PageGeometryInputs& in) const {
    return song_ == in.song && sameFrame(in);
}

bool PageLineCache::sameFrame(const PageGeometryInputs& in) const {
    const AppSettings& a = frame_.settings;
    const AppSettings& b = in.settings;
    return frame_.print == in.print && frame_.mounted == in.mounted && frame_.voltaPairs == in.voltaPairs &&
           frame_.voltaPreviewSpan == in.voltaPreviewSpan &&
           frame_.voltaToolFirstRange == in.voltaToolFirstRange && a.globalModus == b.globalModus &&
           a.slashesActive == b.slashesActive && a.showNotationInModeA == b.showNotationInModeA &&
           a.showNotationInModeB == b.showNotationInModeB && a.showLyrics() == b.showLyrics() &&
           a.lyricsFontSize == b.lyricsFontSize && a.printRowDensity == b.printRowDensity &&
           a.showTitleAndComposerInPrint == b.showTitleAndComposerInPrint &&
           a.titleFontSize == b.titleFontSize;
}

void PageLineCache::keepFrom(const PageLineCache& previous) {
    printChordNameExtent = previous.printChordNameExtent; // the fonts' measure only
    printSignInkBottom = previous.printSignInkBottom;
    if (!previous.song_ || !song_ || !previous.sameFrame(frame_) || !sameTitleRoom(*previous.song_, *song_))
        return;
    const Song& before = *previous.song_;
    const Song& now = *song_;
    const QList<int>& starts = lineStarts(now);
    const int lines = int(starts.size());
    const int linesBefore = lineCount(before);
    const int n = int(now.bars.size());

    // A line keeps its facts while it starts and ends where it did and its bars, the one before it
    // (a repeat sign reaching over) and the one after are the same objects.
    facts.resize(std::size_t(std::min(lines, int(previous.facts.size()))));
    int firstChanged = lines;
    int lastChanged = -1;
    const std::optional<QList<int>> replaced = replacedBars(before, now);
    const QList<int>& startsBefore = lineStarts(before);
    const bool sameLines =
        replaced && starts.constData() == startsBefore.constData() && starts.size() == startsBefore.size();
    if (sameLines) {
        // The same lines: those around the replaced bars are the ones to look at again, so an edit
        // costs the same on a song of any length.
        std::copy_n(previous.facts.begin(), facts.size(), facts.begin());
        const auto change = [&](int line) {
            if (line < 0 || line >= int(facts.size())) return;
            facts[std::size_t(line)].reset();
        };
        for (const int bar : *replaced) {
            const int line = lineOfBar(now, bar);
            change(line);
            if (bar == starts[line] && line > 0) change(line - 1);
            if (line + 1 < lines && bar + 1 == starts[line + 1]) change(line + 1);
        }
        for (int line = 0; line < int(facts.size()); ++line) {
            if (facts[std::size_t(line)]) continue;
            firstChanged = std::min(firstChanged, line);
            lastChanged = line;
        }
    }
    for (int line = 0; line < int(facts.size()) && !sameLines; ++line) {
        const std::optional<PageLineFacts>& old = previous.facts[std::size_t(line)];
        const int first = starts[line];
        const int count = (line + 1 < lines ? starts[line + 1] : n) - first;
        if (old && old->first == first && old->count == count &&
            sameBars(before, now, first - 1, std::min(first + count + 1, n))) {
            facts[std::size_t(line)] = old;
        } else {
            firstChanged = std::min(firstChanged, line);
            lastChanged = line;
        }
    }
    // Lines whose facts were never asked for count as changed.
    firstChanged = std::min(firstChanged, int(facts.size()));
    if (int(facts.size()) < lines) lastChanged = lines - 1;
    madeFrom = &previous;
    changedFrom = firstChanged;
    changedTo = lastChanged;

    // After this step the tops above the first changed line stand: each adds the height of a line
    // whose facts stayed and that is the last line of neither song (the last one has its own margin).
    const int keep = std::min({firstChanged, linesBefore - 1, lines - 1, int(previous.topYs.size()) - 1});
    if (keep >= 0) topYs.assign(previous.topYs.begin(), previous.topYs.begin() + keep + 1);
    // With as many lines as before, the tops after the changed lines follow from the first of them:
    // the lines from there on kept their facts, and the last line is the last of both songs.
    if (lines == linesBefore && lastChanged + 1 < int(previous.topYs.size()) && lastChanged + 1 >= keep + 1)
        tailTops.assign(previous.topYs.begin() + (lastChanged + 1), previous.topYs.end());
}

void PageLineCache::takeTailTops() {
    const std::size_t first = std::size_t(changedTo + 1);
    if (tailTops.empty() || topYs.size() < first + 1) return;
    // Equal to the bit: the tops after it add the same heights to the same value.
    if (topYs.size() == first + 1 && topYs.back() == tailTops.front())
        topYs.insert(topYs.end(), tailTops.begin() + 1, tailTops.end());
    tailTops.clear();
    tailTops.shrink_to_fit();
}

} // namespace cv
