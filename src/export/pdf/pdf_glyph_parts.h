#pragma once
// The glyphs a TrueType glyph is built from. Many letters (Arabic joined forms among them) are
// composites of other glyphs, which may be composites again; an embedded font that leaves a part
// out draws the letter with pieces missing.

#include <QByteArray>
#include <QList>

namespace cv {

// Every glyph that glyph `gid` of the TrueType font `font` (the whole file) is built from, at any
// depth, without `gid` itself; empty for a simple glyph, an unknown gid or a file it cannot read.
QList<quint16> trueTypeGlyphParts(const QByteArray& font, quint16 gid);

// Bytes of glyph `gid`'s outline in the font's glyph table; 0 for an empty glyph (a space, or one
// a subset left out), an unknown gid or a file it cannot read.
qsizetype trueTypeGlyphSize(const QByteArray& font, quint16 gid);

} // namespace cv
