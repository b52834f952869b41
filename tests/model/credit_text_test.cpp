// A credit typed over several lines prints on one line with a separator between its lines.
#include "model/credit_text.h"

#include <gtest/gtest.h>

using namespace cv;

// Runs a table of credits through creditOnOneLine, where text with line breaks must come back
// trimmed line by line, without blank lines and joined by " · ", while text without a break keeps
// even its outer spaces.
TEST(CreditText, LineBreaksBecomeSeparatorsAndOneLineStaysAsItIs) {
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // A CR LF pair must yield one separator, not two: "A. Lind\r\nB. Berg" becomes "A. Lind · B.
    // Berg".
    const Case cases[] = {
        {"three lines", QStringLiteral("by David Rehorick\nwww.davidrehorick.com\nJune 2021"),
         QStringLiteral("by David Rehorick · www.davidrehorick.com · June 2021")},
        {"windows and old mac line ends", QStringLiteral("A. Lind\r\nB. Berg\rC. Dahl"),
         QStringLiteral("A. Lind · B. Berg · C. Dahl")},
        {"line and paragraph separators", QString::fromUtf16(u"Words\u2028Music\u2029Arr."),
         QStringLiteral("Words · Music · Arr.")},
        {"blank lines and spaces around lines", QStringLiteral("  Ann  \n\n \n Bo "),
         QStringLiteral("Ann · Bo")},
        {"one line keeps its spaces", QStringLiteral("  M. Okafor "), QStringLiteral("  M. Okafor ")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creditOnOneLine(c.text).toStdString(), c.expected.toStdString()) << c.name;
}
