#pragma once
// The lyrics of a whole song as one plain text: one text line per sheet line, the bars of a line
// separated by colons. Only bars that head a slot and are no multi-bar rest are listed; the lyrics
// of the others stay in the song untouched. A colon, a backslash or a line break inside a lyric is
// written with a backslash before it ("\:", "\\", "\n"), so every lyric reads back unchanged.

#include "model/song.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cv {

struct LyricsListing {
    QList<int> bars;            // the listed bars, in song order
    QList<int> perLine;         // listed bars of each sheet line
    int barsPerLine = 4;        // the song's
    bool fewerThanSong = false; // some bars are not listed (multi-bar rests)

    friend bool operator==(const LyricsListing&, const LyricsListing&) = default;
};

LyricsListing listLyricsBars(const Song& song);
// The lyrics of the listed bars, in order.
QStringList listedLyrics(const Song& song, const LyricsListing& listing);

// Slots of text line `line`: the listed bars of that sheet line when there are any, else the
// song's bars per line; at least one, so that a text is always written to its end.
int lyricsSlotsInLine(const LyricsListing& listing, int line);

QString serializeLyrics(const QStringList& lyrics, const LyricsListing& listing);
// One lyric per listed bar: each line's parts (split at unescaped colons, trimmed) fill that line's
// slots, missing ones empty, surplus ones dropped; missing lines give empty lyrics.
QStringList parseLyrics(const QString& text, const LyricsListing& listing);

// Where the text cursor stands: the line and the bar within it, both counted from 1.
struct LyricsCursor {
    int line = 1;
    int bar = 1;
    friend bool operator==(const LyricsCursor&, const LyricsCursor&) = default;
};
LyricsCursor lyricsCursorAt(const QString& text, int offset, const LyricsListing& listing);

// The song with the listed bars given the texts that differ from their lyrics; none when no bar
// changes.
SongPtr songWithLyrics(const Song& song, const LyricsListing& listing, const QStringList& texts);

} // namespace cv
