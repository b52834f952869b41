/*
 * Turns exported MusicXML into forms a test can judge: xmllint's report on the whole document, and
 * short text lines for the contents of a measure. schemaSetup finds the schema files and the
 * xmllint program, and schemaErrors may run once its result names nothing as missing.
 * describeMeasure picks a describer by element name and gathers the lines, which joined turns into
 * one string for comparison. describeNote also holds EXPECT checks, so describing a note can fail
 * a test even when the returned text is as expected.
 */
#pragma once
// Test helpers for exported MusicXML: schema validation with xmllint and compact descriptions of
// measure contents that tests compare as lists of lines.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace cv::test {

// Where the official schema lies, or an empty text with the reason why validation cannot run.
struct SchemaSetup {
    QString xsd;
    QString catalog;
    QString xmllint;
    // Empty means the three paths above can be used. This is the field to test, since xsd and
    // catalog are filled in even when no such file exists.
    QString missing;
};

inline SchemaSetup schemaSetup() {
    SchemaSetup s;
    // CV_SHARED_DIR must be a string literal from the build, because it is pasted onto the folder
    // name at compile time.
    const QDir dir(QStringLiteral(CV_SHARED_DIR "/musicxml-4.0"));
    s.xsd = dir.filePath(QStringLiteral("musicxml.xsd"));
    s.catalog = dir.filePath(QStringLiteral("catalog.xml"));
    s.xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // The schema is checked first, so if both it and xmllint are absent, the message names the
    // schema.
    if (!QFileInfo::exists(s.xsd) || !QFileInfo::exists(s.catalog)) {
        s.missing =
            QStringLiteral("the MusicXML 4.0 schema is not at %1 (the shared folder beside the checkout)")
                .arg(dir.path());
    } else if (s.xmllint.isEmpty()) {
        s.missing = QStringLiteral("xmllint is not installed (Debian package libxml2-utils)");
    }
    return s;
}

// Validates a document against the schema offline. Empty result: valid; otherwise xmllint's report.
inline QString schemaErrors(const SchemaSetup& setup, const QString& xml) {
    // The folder and the file in it are deleted when this function returns, and its unique name
    // keeps tests that run side by side apart.
    QTemporaryDir dir;
    if (!dir.isValid()) return QStringLiteral("no temporary folder");
    const QString path = dir.filePath(QStringLiteral("score.musicxml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write ") + path;
    file.write(xml.toUtf8());
    // Closing flushes the buffered text before the other process opens the file.
    file.close();

    QProcess lint;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libxml2 reads this variable to find its catalogs. With --nonet below, schema parts named by
    // a web address have to be found through the catalog.
    env.insert(QStringLiteral("XML_CATALOG_FILES"), setup.catalog);
    lint.setProcessEnvironment(env);
    // xmllint reports on the error channel; merging puts that text into readAll below.
    lint.setProcessChannelMode(QProcess::MergedChannels);
    lint.start(setup.xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                               QStringLiteral("--schema"), setup.xsd, path});
    // Also taken when xmllint could not be started, as waitForFinished then returns false too. The
    // limit is one minute.
    if (!lint.waitForFinished(60000)) return QStringLiteral("xmllint did not finish");
    const QString report = QString::fromUtf8(lint.readAll());
    // The exit code decides, not the output, because xmllint prints a line for a valid document as
    // well.
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0) return {};
    // An empty result would read as valid, so a failure without output gets a text of its own.
    return report.isEmpty() ? QStringLiteral("xmllint failed") : report;
}

// Skips the calling test when the schema or xmllint is missing, saying why.
#define CV_REQUIRE_SCHEMA(setup)                                                                             \
    do {                                                                                                     \
        if (!(setup).missing.isEmpty())                                                                      \
            GTEST_SKIP() << "schema validation not possible: " << (setup).missing.toStdString();             \
    } while (0)

// A null node gives an empty string, so the describers can ask for children that may be absent.
inline QString text(const pugi::xml_node& n) {
    return QString::fromUtf8(n.text().get());
}
inline QString attr(const pugi::xml_node& n, const char* name) {
    return QString::fromUtf8(n.attribute(name).value());
}

// "C#4", "Bb3": step, alter as # or b, octave.
inline QString pitchText(const pugi::xml_node& pitch) {
    // A missing alter reads as 0. Values other than 1 and -1 add no sign, so a double sharp would
    // look like the plain step.
    const int alter = pitch.child("alter").text().as_int();
    return text(pitch.child("step")) +
           (alter == 1    ? QStringLiteral("#")
            : alter == -1 ? QStringLiteral("b")
                          : QString()) +
           text(pitch.child("octave"));
}

// One note element as a line, e.g. "C#4 12 quarter tie-stop acc=sharp lyric=la".
inline QString describeNote(const pugi::xml_node& note) {
    QStringList parts;
    if (const pugi::xml_node rest = note.child("rest")) {
        parts << (attr(rest, "measure") == QLatin1String("yes") ? QStringLiteral("rest(measure)")
                                                                : QStringLiteral("rest"));
    } else if (const pugi::xml_node u = note.child("unpitched")) {
        parts << QStringLiteral("slash(%1%2)")
                     .arg(text(u.child("display-step")), text(u.child("display-octave")));
    } else {
        parts << pitchText(note.child("pitch"));
    }
    parts << text(note.child("duration"));
    if (note.child("type")) parts << text(note.child("type"));
    // Dots join the part added last: a half with one dot becomes "half.".
    for (pugi::xml_node d = note.child("dot"); d; d = d.next_sibling("dot"))
        parts.last() += QLatin1Char('.');
    QStringList ties, tied;
    for (pugi::xml_node t = note.child("tie"); t; t = t.next_sibling("tie"))
        ties << attr(t, "type");
    for (pugi::xml_node t = note.child("notations").child("tied"); t; t = t.next_sibling("tied"))
        tied << attr(t, "type");
    // MusicXML states a tie twice, as tie for playback and tied for notation; both lists must have
    // the same types in the same order.
    EXPECT_EQ(ties, tied) << "tie and tied elements disagree";
    for (const QString& t : ties)
        parts << QStringLiteral("tie-") + t;
    if (note.child("accidental")) parts << QStringLiteral("acc=") + text(note.child("accidental"));
    if (const pugi::xml_node m = note.child("time-modification")) {
        parts << text(m.child("actual-notes")) + QLatin1Char(':') + text(m.child("normal-notes"));
    }
    if (const pugi::xml_node t = note.child("notations").child("tuplet"))
        parts << QStringLiteral("tuplet-") + attr(t, "type");
    if (note.child("notehead")) parts << QStringLiteral("head=") + text(note.child("notehead"));
    if (const pugi::xml_node l = note.child("lyric")) {
        parts << QStringLiteral("lyric=") + text(l.child("text"));
        EXPECT_EQ(text(l.child("syllabic")), QStringLiteral("single"));
        EXPECT_EQ(attr(l, "number"), QStringLiteral("1"));
    }
    EXPECT_EQ(text(note.child("voice")), QStringLiteral("1"));
    return parts.join(QLatin1Char(' '));
}

inline QString describeDirection(const pugi::xml_node& d) {
    QStringList parts{QStringLiteral("direction"), attr(d, "placement")};
    for (const pugi::xml_node type : d.child("direction-type").children()) {
        const QString name = QString::fromUtf8(type.name());
        if (name == QLatin1String("metronome")) {
            parts << QStringLiteral("metronome %1=%2")
                         .arg(text(type.child("beat-unit")), text(type.child("per-minute")));
        } else if (type.first_child()) {
            // An element with content shows it, as in rehearsal=A; an empty one such as segno is
            // listed by name alone.
            parts << name + QLatin1Char('=') + text(type);
        } else {
            parts << name;
        }
    }
    for (const pugi::xml_attribute a : d.child("sound").attributes()) {
        parts << QStringLiteral("sound %1=%2").arg(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
    }
    return parts.join(QLatin1Char(' '));
}

inline QString describeBarline(const pugi::xml_node& b) {
    QStringList parts{QStringLiteral("barline"), attr(b, "location")};
    if (b.child("bar-style")) parts << text(b.child("bar-style"));
    if (const pugi::xml_node e = b.child("ending"))
        parts << QStringLiteral("ending %1 %2").arg(attr(e, "number"), attr(e, "type"));
    if (const pugi::xml_node r = b.child("repeat")) parts << QStringLiteral("repeat ") + attr(r, "direction");
    return parts.join(QLatin1Char(' '));
}

inline QString describeHarmony(const pugi::xml_node& h) {
    QStringList parts{QStringLiteral("harmony")};
    if (const pugi::xml_node r = h.child("root")) {
        const int alter = r.child("root-alter").text().as_int();
        parts << text(r.child("root-step")) + (alter == 1    ? QStringLiteral("#")
                                               : alter == -1 ? QStringLiteral("b")
                                                             : QString());
    }
    // The bass and added degrees are left out: Bb7/D comes out as "harmony Bb dominant".
    parts << text(h.child("kind"));
    // The offset is in divisions: with 12 to a quarter, @24 lies two quarters later.
    if (h.child("offset")) parts << QStringLiteral("@") + text(h.child("offset"));
    return parts.join(QLatin1Char(' '));
}

inline QString describeAttributes(const pugi::xml_node& a) {
    // Absent children add nothing, so a mere change of time reads "attributes 3/4".
    QStringList parts{QStringLiteral("attributes")};
    if (a.child("divisions")) parts << QStringLiteral("div=") + text(a.child("divisions"));
    if (a.child("key")) parts << QStringLiteral("fifths=") + text(a.child("key").child("fifths"));
    if (const pugi::xml_node t = a.child("time"))
        parts << text(t.child("beats")) + QLatin1Char('/') + text(t.child("beat-type"));
    if (const pugi::xml_node c = a.child("clef"))
        parts << QStringLiteral("clef=") + text(c.child("sign")) + text(c.child("line"));
    if (const pugi::xml_node m = a.child("measure-style"))
        parts << QStringLiteral("multirest=") + text(m.child("multiple-rest"));
    return parts.join(QLatin1Char(' '));
}

// Every child of a measure, in order, one line each.
inline QStringList describeMeasure(const pugi::xml_node& measure) {
    QStringList lines;
    for (const pugi::xml_node child : measure.children()) {
        // Names without a describer are listed as they are, so an unexpected element breaks the
        // comparison instead of passing unnoticed.
        const QString name = QString::fromUtf8(child.name());
        if (name == QLatin1String("note"))
            lines << describeNote(child);
        else if (name == QLatin1String("direction"))
            lines << describeDirection(child);
        else if (name == QLatin1String("barline"))
            lines << describeBarline(child);
        else if (name == QLatin1String("harmony"))
            lines << describeHarmony(child);
        else if (name == QLatin1String("attributes"))
            lines << describeAttributes(child);
        else
            lines << name;
    }
    return lines;
}

// gtest prints std::string readably, and the line breaks let it show a difference line by line.
inline std::string joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

inline QStringList describeNotes(const pugi::xml_node& measure) {
    QStringList lines;
    for (pugi::xml_node n = measure.child("note"); n; n = n.next_sibling("note"))
        lines << describeNote(n);
    return lines;
}

} // namespace cv::test
