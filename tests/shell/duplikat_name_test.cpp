/*
 * Checks how a duplicated song gets its name: an existing suffix at the end, numbered or not, is
 * stripped, the plain suffix is added, and a number from 2 upwards is used while the result is
 * taken. It is a table of inputs and expected names around one plain function, with no shell or
 * files involved.
 */
#include "shell/duplikat_name.h"

#include <QList>
#include <gtest/gtest.h>

using namespace cv;

TEST(DuplikatName, NumbersThePlainSuffixAwayFromTakenNames) {
    const QString en = QStringLiteral("(Duplicate)");
    struct Case {
        std::optional<QString> name;
        QStringList names;
        QString suffix;
        QString expected;
    };
    // In the third case "Song (Duplicate)" is cut back to "Song"; the plain name is taken, and so
    // is number 2, since blanks around taken names do not count, which leaves 3. A missing or
    // blank name yields the suffix alone.
    const QList<Case> cases = {
        {QStringLiteral("Song"), {}, en, QStringLiteral("Song (Duplicate)")},
        {QStringLiteral("Song"),
         {QStringLiteral("Song (Duplicate)")},
         en,
         QStringLiteral("Song (Duplicate 2)")},
        {QStringLiteral("Song (Duplicate)"),
         {QStringLiteral("Song (Duplicate)"), QStringLiteral(" Song (Duplicate 2) ")},
         en,
         QStringLiteral("Song (Duplicate 3)")},
        {QStringLiteral("Song (Duplicate 3)"), {}, en, QStringLiteral("Song (Duplicate)")},
        {std::nullopt, {}, en, QStringLiteral("(Duplicate)")},
        {QStringLiteral("  "), {QStringLiteral("(Duplicate)")}, en, QStringLiteral("(Duplicate 2)")},
        // Only a suffix at the very end is stripped, and only the language's own.
        {QStringLiteral("Song (Duplicate) live"),
         {},
         en,
         QStringLiteral("Song (Duplicate) live (Duplicate)")},
        {QStringLiteral("Lied (Duplikat)"), {}, en, QStringLiteral("Lied (Duplikat) (Duplicate)")},
        {QStringLiteral("Lied (Duplikat 2)"),
         {},
         QStringLiteral("(Duplikat)"),
         QStringLiteral("Lied (Duplikat)")},
        // Characters of the suffix are taken literally.
        {QStringLiteral("A (x.y)"), {}, QStringLiteral("(x.y)"), QStringLiteral("A (x.y)")},
        {QStringLiteral("A (xzy)"), {}, QStringLiteral("(x.y)"), QStringLiteral("A (xzy) (x.y)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(duplikatName(c.name, c.names, c.suffix), c.expected);
    }
}
