/*
 * Turns a song's lyrics into one editable text and back. listLyricsBars fixes which bars take part
 * and how many fall on each sheet line, and the later steps take that same listing, so a slot in
 * the text means the same bar when written and when read. The path runs from listedLyrics through
 * serializeLyrics to the text, then through parseLyrics to songWithLyrics, which pairs texts with
 * bars by position alone. A listing taken from a song with other bars would put words on the wrong
 * bars.
 */
#include "sheet/interaction/lyrics_text.h"

#include "model/song_geometry.h"

#include <algorithm>

namespace cv {

namespace {

constexpr QChar kSeparator = u':';
constexpr QChar kEscape = u'\\';

QString escaped(const QString& lyric) {
    QString out;
    out.reserve(lyric.size());
    for (const QChar c : lyric) {
        if (c == kEscape || c == kSeparator) {
            out += kEscape;
            out += c;
        } else if (c == u'\n') {
            // A raw line break would begin a new text line and shift the lyrics behind it, so it
            // becomes a backslash and the letter n.
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

// The parts of one text line, split at colons that no backslash escapes, unescaped and trimmed.
QStringList splitLine(const QString& line) {
    QStringList parts;
    QString part;
    auto finish = [&parts, &part] {
        parts << part.trimmed();
        part.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash that ends the line has nothing to escape and is kept as plain text.
        if (c == kEscape && i + 1 < line.size()) {
            const QChar next = line[++i];
            part += next == u'n' ? QChar(u'\n') : next;
        } else if (c == kSeparator) {
            finish();
        } else {
            part += c;
        }
    }
    // The last part has no colon behind it and is closed here; an empty line thus gives one empty
    // part.
    finish();
    return parts;
}

} // namespace

LyricsListing listLyricsBars(const Song& song) {
    LyricsListing listing;
    listing.barsPerLine = song.barsPerLine;
    const int lines = lineCount(song);
    for (int line = 0; line < lines; ++line) {
        int count = 0;
        for (const int b : slotHeadsInLine(song, line)) {
            const std::optional<int>& rest = song.bars[b]->multiRestCount;
            // A rest count of 1 does not make a multi-bar rest: such a bar is listed like one
            // without a count.
            if (rest && *rest >= 2) continue;
            listing.bars << b;
            ++count;
        }
        listing.perLine << count;
    }
    listing.fewerThanSong = listing.bars.size() < song.bars.size();
    return listing;
}

QStringList listedLyrics(const Song& song, const LyricsListing& listing) {
    QStringList lyrics;
    // An index outside the song still adds an empty entry, which keeps the lyrics aligned with
    // listing.bars.
    for (const int b : listing.bars)
        lyrics << (validBar(song, b) ? song.bars[b]->lyrics : QString());
    return lyrics;
}

int lyricsSlotsInLine(const LyricsListing& listing, int line) {
    const int listed = line >= 0 && line < listing.perLine.size() ? listing.perLine[line] : 0;
    return std::max(1, listed > 0 ? listed : listing.barsPerLine);
}

QString serializeLyrics(const QStringList& lyrics, const LyricsListing& listing) {
    // Without this, a song with no lyrics would show rows of bare colons.
    if (std::none_of(lyrics.cbegin(), lyrics.cend(), [](const QString& l) { return !l.isEmpty(); }))
        return {};
    QStringList lines;
    qsizetype next = 0;
    for (int line = 0; next < lyrics.size(); ++line) {
        // The last line takes what is left: 10 lyrics at 4 slots a line are written as 4, 4 and 2.
        const qsizetype take = std::min<qsizetype>(lyricsSlotsInLine(listing, line), lyrics.size() - next);
        QStringList parts;
        for (qsizetype i = 0; i < take; ++i)
            parts << escaped(lyrics[next + i]);
        next += take;
        lines << parts.join(QStringLiteral(" : "));
    }
    return lines.join(u'\n');
}

QStringList parseLyrics(const QString& text, const LyricsListing& listing) {
    const qsizetype wanted = listing.bars.size();
    QStringList out;
    const QStringList lines = text.split(u'\n');
    for (int line = 0; line < lines.size() && out.size() < wanted; ++line) {
        const QStringList parts = splitLine(lines[line]);
        const int slotCount = lyricsSlotsInLine(listing, line);
        // The line fills its slots however many parts it has, so a missing colon cannot shift the
        // next line: with 4 slots, "a : b" gives a, b and two empty lyrics.
        for (int i = 0; i < slotCount; ++i)
            out << (i < parts.size() ? parts[i] : QString());
    }
    while (out.size() < wanted)
        out << QString();
    // The last line read may have more slots than bars were still wanted; the surplus goes here.
    out.resize(wanted);
    return out;
}

LyricsCursor lyricsCursorAt(const QString& text, int offset, const LyricsListing& listing) {
    const qsizetype at = std::clamp<qsizetype>(offset, 0, text.size());
    LyricsCursor cursor;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < at; ++i) {
        if (text[i] == u'\n') {
            ++cursor.line;
            lineStart = i + 1;
        }
    }
    int separators = 0;
    for (qsizetype i = lineStart; i < at; ++i) {
        if (text[i] == kEscape) {
            ++i; // the escaped character counts as text
        } else if (text[i] == kSeparator) {
            ++separators;
        }
    }
    // One unescaped colon before the cursor means bar 2; colons beyond the line's slots leave it
    // on the last bar. The listing counts lines from 0, the cursor from 1.
    cursor.bar = std::clamp(separators + 1, 1, lyricsSlotsInLine(listing, cursor.line - 1));
    return cursor;
}

SongPtr songWithLyrics(const Song& song, const LyricsListing& listing, const QStringList& texts) {
    QList<BarPtr> bars = song.bars;
    bool changed = false;
    const qsizetype n = std::min(texts.size(), listing.bars.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int b = listing.bars[i];
        if (!validBar(song, b) || bars[b]->lyrics == texts[i]) continue;
        Bar::Changes c;
        c.lyrics = texts[i];
        bars[b] = bars[b]->copyWith(c);
        changed = true;
    }
    // Null tells the caller that there is nothing to install.
    if (!changed) return nullptr;
    Song::Changes c;
    c.bars = std::move(bars);
    return song.copyWith(c);
}

} // namespace cv
