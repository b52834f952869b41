#pragma once
// The per-line facts and line tops of a page's geometry, kept from one geometry object to the next:
// a song of tens of thousands of lines asks for them at every build, scroll step and hover. A cache
// serves one set of geometry inputs; the one made for an edited song keeps the facts of the lines whose
// bars are the same objects, and the tops down to the first line that changed.

#include "page/page_geometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace cv {

// What the geometry knows of one line from its bars, the settings and the volta rows.
struct PageLineFacts {
    int first = 0;
    int count = 0;
    bool marker = false;
    bool sign = false; // a shown segno or coda
    bool section = false;
    bool volta = false;
    bool modeB = false;
    bool jump = false;
    bool lyrics = false;
    bool modeAWithNotes = false;
    bool chart = false;
    bool repeatBarline = false; // a repeat sign with its wings stands in the line
};

class PageLineCache {
  public:
    explicit PageLineCache(const PageGeometryInputs& in);

    // The cache for `in`: `previous` itself when it was made for the same inputs; else a new one that
    // keeps what still holds of it. A geometry holding the old one keeps seeing the old values.
    static std::shared_ptr<PageLineCache> following(const std::shared_ptr<PageLineCache>& previous,
                                                    const PageGeometryInputs& in);
    // Whether the facts and tops were made for these inputs.
    bool madeFor(const PageGeometryInputs& in) const;

    std::vector<std::optional<PageLineFacts>> facts; // per line, filled as asked
    std::vector<double> topYs;                       // lineTopY of lines 0, 1, ... as far as asked
    // The cache this one was made from, for identity only (it may be gone), and the lines whose facts
    // it did not keep of it: [changedFrom, changedTo], empty when changedTo < changedFrom.
    const PageLineCache* madeFrom = nullptr;
    int changedFrom = 0;
    int changedTo = -1;
    // The tops of the cache made from, for the lines after the changed ones: they stand as they were
    // when the first of them comes out where it was, as the lines between add the same heights.
    std::vector<double> tailTops;
    // Appends to topYs the kept tail once topYs reaches past the changed lines.
    void takeTailTops();
    std::optional<double> printChordNameExtent; // measured once
    std::optional<double> printSignInkBottom;   // measured once

  private:
    // The inputs the facts and heights read (the settings' fields among them), apart from the song.
    bool sameFrame(const PageGeometryInputs& in) const;
    // Facts and tops of `previous` that the bars of this cache's song leave as they were.
    void keepFrom(const PageLineCache& previous);

    SongPtr song_;
    PageGeometryInputs frame_; // without the song
};

} // namespace cv
