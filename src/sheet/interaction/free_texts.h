#pragma once
// The decisions of free texts on the sheet: where a text shows, which text a point hits, how far a
// text may go, and the songs that placing, editing, moving, resizing and deleting a text make.
// Measuring text is the view's: it hands a measure function in.

#include "model/song.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace cv {

// Width of the widest line and height of all lines of a text at a font size (weight 500, line
// height 1.2 in the free texts' serif face).
using FreeTextMeasure = std::function<QSizeF(const QString& text, double fontSize)>;
// The page position a text linked to (bar, beat) takes by default; none while the bar has none.
using FreeTextDefault = std::function<std::optional<QPointF>(int bar, double beat)>;

// Font size of a text: 11, 14 or 20 on screen, 1.8 times that in print.
double freeTextFontSize(FreeTextSize size, bool print = false);

// Where a text shows: the default place of its anchor plus its linked offset, else its position.
QPointF displayedFreeTextPosition(const Song& song, const FreeTextAnnotation& text,
                                  const FreeTextDefault& place);

// The box of a text shown at `at` with font size `s` and content size `content`: 14 beyond the text
// left and right, 9 above and below, its first line centred on at.y.
QRectF freeTextBox(QPointF at, double s, QSizeF content);

// The id of the topmost (latest) non-empty text whose box contains p, edges included.
std::optional<QString> freeTextAt(const Song& song, QPointF p, const FreeTextDefault& place,
                                  const FreeTextMeasure& measure);

// Keeps a text's box on the page: x between 0 and the page's right margin (pageWidth - 36) less the
// box's width, y so that the box lies between the page's top and its foot (the top wins on a page
// too short for it).
QPointF clampFreeTextToSheet(QPointF p, const FreeTextAnnotation& text, const FreeTextMeasure& measure,
                             double pageWidth, double pageHeight);

// An id no text of the song uses: the time in microseconds, counted on while it is taken.
QString newFreeTextId(const Song& song, qint64 nowMicros);
// The first text with that id; null when none.
FreeTextPtr findFreeText(const Song& song, const QString& id);

// A new empty medium text at p, linked to `bar` at beat 0 when that bar has a default place.
FreeTextPtr makeFreeText(const QString& id, QPointF p, std::optional<int> bar, const FreeTextDefault& place);

// The song with the text appended.
SongPtr withFreeTextAdded(const SongPtr& song, const FreeTextPtr& text);

// The text content an edit commits: the editor's text without trailing white space.
QString committedFreeTextContent(const QString& editorText);

struct FreeTextCommit {
    SongPtr song;          // null: the song stays as it is
    bool pushUndo = false; // an existing text's content changed or went: one undo entry
};
// Commits the edit of `id`: a non-empty content replaces the text's, an empty one removes every
// text with that id (bringing a chord text block's chord back). A text whose stored content was
// empty (new, placed with its own undo entry) pushes no entry of its own.
FreeTextCommit commitFreeTextEdit(const SongPtr& song, const QString& id, const QString& editorText);
// Cancels the edit of `id`: a text whose stored content is empty goes; null when nothing changes.
SongPtr cancelFreeTextEdit(const SongPtr& song, const QString& id);

// The text moved by delta: an unlinked text's position, a linked text's offset from its default
// place, both kept on the page; null when no text has that id.
SongPtr moveFreeText(const SongPtr& song, const QString& id, QPointF delta, const FreeTextDefault& place,
                     const FreeTextMeasure& measure, double pageWidth, double pageHeight);

// The text's size changed; null when the text is missing or already has that size.
SongPtr resizeFreeText(const SongPtr& song, const QString& id, FreeTextSize size);

// Every text with that id removed and a chord text block's chord shown again; null when none has it.
SongPtr deleteFreeText(const SongPtr& song, const QString& id);

} // namespace cv
