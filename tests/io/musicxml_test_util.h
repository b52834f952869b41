#pragma once
// Small MusicXML documents for the import tests.

#include <QString>

namespace cv::test {

// A partwise score with one part holding the given measures.
inline QString scoreOf(const QString& measures, const QString& head = {}) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\">") +
           head +
           QStringLiteral(
               "<part-list><score-part id=\"P1\"><part-name>Lead</part-name></score-part></part-list>"
               "<part id=\"P1\">") +
           measures + QStringLiteral("</part></score-partwise>");
}

inline QString measure(const QString& content) {
    return QStringLiteral("<measure>") + content + QStringLiteral("</measure>");
}

// A pitched note of `duration` divisions, e.g. note("C", 4, 1).
inline QString note(const QString& step, int octave, int duration, const QString& extra = {}) {
    return QStringLiteral(
               "<note><pitch><step>%1</step><octave>%2</octave></pitch><duration>%3</duration>%4</note>")
        .arg(step)
        .arg(octave)
        .arg(duration)
        .arg(extra);
}

inline QString rest(int duration) {
    return QStringLiteral("<note><rest/><duration>%1</duration></note>").arg(duration);
}

// A harmony element with a root and a kind name (and an optional offset).
inline QString harmony(const QString& step, const QString& kind = QStringLiteral("major"),
                       const QString& extra = {}) {
    return QStringLiteral("<harmony><root><root-step>%1</root-step></root><kind>%2</kind>%3</harmony>")
        .arg(step, kind, extra);
}

} // namespace cv::test
