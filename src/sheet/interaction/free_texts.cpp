/*
 * Works out where free texts sit and what edits make of the song, building new songs rather than
 * changing the one passed in. Edits find a text by id and put a changed copy into a copied list; a
 * null song means there is nothing to store. Hit test and clamping share font sizes and padding,
 * so both reckon with the same box. A linked text is held as an offset from its anchor's default
 * place, and displaying, creating and moving it convert between that offset and a page point.
 */
#include "sheet/interaction/free_texts.h"

#include "model/free_text_links.h"
#include "sheet/edit/bar_content_ops.h"

#include <algorithm>

namespace cv {

namespace {

// The box reaches this far beyond the text on either side, and above and below it.
constexpr double kPadX = 14;
constexpr double kPadY = 9;
constexpr double kRightMargin = 36;

QSizeF contentOf(const FreeTextAnnotation& t, const FreeTextMeasure& measure) {
    // An empty text is measured as one space, so that clamping a new text still has a line to work
    // with.
    return measure(t.text.isEmpty() ? QStringLiteral(" ") : t.text, freeTextFontSize(t.size));
}

SongPtr withTexts(const SongPtr& song, QList<FreeTextPtr> texts) {
    Song::Changes c;
    c.freeTexts = std::move(texts);
    return song->copyWith(c);
}

QList<FreeTextPtr> withoutId(const QList<FreeTextPtr>& texts, const QString& id) {
    QList<FreeTextPtr> kept;
    for (const FreeTextPtr& t : texts) {
        if (t->id != id) kept << t;
    }
    return kept;
}

SongPtr replaced(const SongPtr& song, const FreeTextPtr& old, const FreeTextPtr& now) {
    QList<FreeTextPtr> texts = song->freeTexts;
    for (FreeTextPtr& t : texts) {
        // Compares pointers, not ids: `old` must come from this song's list, and another text that
        // shares its id stays as it is.
        if (t == old) t = now;
    }
    return withTexts(song, std::move(texts));
}

} // namespace

double freeTextFontSize(FreeTextSize size, bool print) {
    const double s = size == FreeTextSize::small ? 11 : size == FreeTextSize::large ? 20 : 14;
    return print ? s * 1.8 : s;
}

QPointF displayedFreeTextPosition(const Song& song, const FreeTextAnnotation& text,
                                  const FreeTextDefault& place) {
    // `place` may be an empty function, and calling one would throw. Without an anchor or a
    // default place the stored `position` is what shows.
    if (const std::optional<TextAnchor> anchor = textAnchor(song, text); anchor && place) {
        if (const std::optional<QPointF> d = place(anchor->barIdx, anchor->beat)) {
            const Offset o = text.linkedOffset.value_or(Offset{});
            return *d + QPointF(o.dx, o.dy);
        }
    }
    return {text.position.dx, text.position.dy};
}

QRectF freeTextBox(QPointF at, double s, QSizeF content) {
    const double top = at.y() - kPadY - s * 1.2 / 2;
    return {at.x(), top, kPadX + content.width() + kPadX, kPadY + content.height() + kPadY};
}

std::optional<QString> freeTextAt(const Song& song, QPointF p, const FreeTextDefault& place,
                                  const FreeTextMeasure& measure) {
    for (auto it = song.freeTexts.crbegin(); it != song.freeTexts.crend(); ++it) {
        const FreeTextAnnotation& t = **it;
        if (t.text.isEmpty()) continue;
        const double s = freeTextFontSize(t.size);
        const QRectF box = freeTextBox(displayedFreeTextPosition(song, t, place), s, measure(t.text, s));
        // Edges belong to the box.
        if (p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom())
            return t.id;
    }
    return std::nullopt;
}

QPointF clampFreeTextToSheet(QPointF p, const FreeTextAnnotation& text, const FreeTextMeasure& measure,
                             double pageWidth, double pageHeight) {
    const QSizeF content = contentOf(text, measure);
    const double s = freeTextFontSize(text.size);
    // The 0 keeps the bounds valid for std::clamp when the box is wider than the page; such a text
    // starts at x 0. A content width of 100 on a page of 600 gives 600 - 36 - 128 = 436.
    const double maxX = std::max(0.0, pageWidth - kRightMargin - (content.width() + 2 * kPadX));
    const double x = std::clamp(p.x(), 0.0, maxX);
    // y is the centre of the first line: the box starts kPadY + half a line above it.
    const double above = kPadY + s * 1.2 / 2;
    const double below = content.height() + 2 * kPadY - above;
    // The outer max has to come last to let the top win; std::clamp would be undefined when the
    // two limits cross.
    const double y = std::max(std::min(p.y(), pageHeight - below), above);
    return {x, y};
}

QString newFreeTextId(const Song& song, qint64 nowMicros) {
    for (qint64 n = nowMicros;; ++n) {
        const QString id = QString::number(n);
        if (!findFreeText(song, id)) return id;
    }
}

FreeTextPtr findFreeText(const Song& song, const QString& id) {
    for (const FreeTextPtr& t : song.freeTexts) {
        if (t->id == id) return t;
    }
    return nullptr;
}

FreeTextPtr makeFreeText(const QString& id, QPointF p, std::optional<int> bar, const FreeTextDefault& place) {
    FreeTextAnnotation t;
    t.id = id;
    // Stored even for a linked text, as the place to show it when its bar has none.
    t.position = Offset{p.x(), p.y()};
    if (bar && place) {
        if (const std::optional<QPointF> d = place(*bar, 0.0)) {
            t.linkedBarIdx = *bar;
            t.linkedBeatPos = 0.0;
            // Chosen so that default place plus offset is p again: default (100, 40) and p (120,
            // 70) store (20, 30).
            t.linkedOffset = Offset{p.x() - d->x(), p.y() - d->y()};
        }
    }
    return FreeTextAnnotation::make(std::move(t));
}

SongPtr withFreeTextAdded(const SongPtr& song, const FreeTextPtr& text) {
    QList<FreeTextPtr> texts = song->freeTexts;
    texts << text;
    return withTexts(song, std::move(texts));
}

QString committedFreeTextContent(const QString& editorText) {
    qsizetype end = editorText.size();
    // Only the end is trimmed, so indents stay; text of white space alone becomes empty, and
    // commitFreeTextEdit then removes it.
    while (end > 0 && editorText.at(end - 1).isSpace())
        --end;
    return editorText.left(end);
}

FreeTextCommit commitFreeTextEdit(const SongPtr& song, const QString& id, const QString& editorText) {
    const QString content = committedFreeTextContent(editorText);
    const FreeTextPtr old = findFreeText(*song, id);
    FreeTextCommit c;
    if (!old) return c;
    if (content.isEmpty()) {
        c.song = withTexts(song, withoutId(song->freeTexts, id));
        if (old->isChordTextblock) c.song = restoreLinkedChord(c.song, *old);
    } else if (content != old->text) {
        c.song = replaced(song, old, old->copyWith({.text = content}));
    }
    // A new text's entry was pushed when it was placed; an existing text's change is one of its own.
    c.pushUndo = c.song && !old->text.isEmpty();
    // "" to "Am" gives a song and no undo entry, "Am" to "Am7" gives both, and "Am" left alone
    // gives neither.
    return c;
}

SongPtr cancelFreeTextEdit(const SongPtr& song, const QString& id) {
    // Checked first so that an untouched song is reported as null instead of as an equal copy.
    const bool neverCommitted =
        std::any_of(song->freeTexts.begin(), song->freeTexts.end(),
                    [&](const FreeTextPtr& t) { return t->id == id && t->text.isEmpty(); });
    if (!neverCommitted) return nullptr;
    QList<FreeTextPtr> kept;
    for (const FreeTextPtr& t : song->freeTexts) {
        if (!(t->id == id && t->text.isEmpty())) kept << t;
    }
    return withTexts(song, std::move(kept));
}

SongPtr moveFreeText(const SongPtr& song, const QString& id, QPointF delta, const FreeTextDefault& place,
                     const FreeTextMeasure& measure, double pageWidth, double pageHeight) {
    const FreeTextPtr old = findFreeText(*song, id);
    if (!old) return nullptr;
    const auto clamp = [&](QPointF p) {
        return clampFreeTextToSheet(p, *old, measure, pageWidth, pageHeight);
    };
    if (!old->linkedBarIdx) {
        const QPointF p = clamp(QPointF(old->position.dx, old->position.dy) + delta);
        return replaced(song, old, old->copyWith({.position = Offset{p.x(), p.y()}}));
    }
    const Offset before = old->linkedOffset.value_or(Offset{});
    QPointF offset = QPointF(before.dx, before.dy) + delta;
    if (const std::optional<TextAnchor> anchor = textAnchor(*song, *old); anchor && place) {
        if (const std::optional<QPointF> d = place(anchor->barIdx, anchor->beat)) {
            const QPointF a = *d + offset;
            // The limits are page points, so the shift that clamping causes is added to the
            // offset: default x 100 and offset -120 give -20, clamped to 0, and the offset becomes
            // -100.
            offset += clamp(a) - a;
        }
    }
    return replaced(song, old, old->copyWith({.linkedOffset = Offset{offset.x(), offset.y()}}));
}

SongPtr resizeFreeText(const SongPtr& song, const QString& id, FreeTextSize size) {
    const FreeTextPtr old = findFreeText(*song, id);
    if (!old || old->size == size) return nullptr;
    return replaced(song, old, old->copyWith({.size = size}));
}

SongPtr deleteFreeText(const SongPtr& song, const QString& id) {
    const FreeTextPtr old = findFreeText(*song, id);
    if (!old) return nullptr;
    // Removal comes first, so the chord is restored in a song that no longer has its text block;
    // `old` still holds the removed text's data.
    SongPtr next = withTexts(song, withoutId(song->freeTexts, id));
    return old->isChordTextblock ? restoreLinkedChord(next, *old) : next;
}

} // namespace cv
