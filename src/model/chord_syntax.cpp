#include "model/chord_syntax.h"

#include "model/ecma_regex.h"

#include <QList>
#include <atomic>

namespace cv {

namespace {

// Both switches in one word, so a reader always gets a notation that was set as a whole.
// Starts with the settings' defaults until the settings controller sets them.
constexpr unsigned kInternational = 1;
constexpr unsigned kHalfDiminishedSymbol = 2;
std::atomic<unsigned> g_notation{kInternational | kHalfDiminishedSymbol};

unsigned bitsOf(ChordNotation n) {
    return (n.internationalNoteNames ? kInternational : 0) |
           (n.halfDiminishedAsSymbol ? kHalfDiminishedSymbol : 0);
}

void setBit(unsigned bit, bool on) {
    if (on) {
        g_notation.fetch_or(bit);
    } else {
        g_notation.fetch_and(~bit);
    }
}

using Replacer = QString (*)(const QRegularExpressionMatch&);

struct Rule {
    QRegularExpression re;
    QString triggers; // a match needs one of these characters; saves running the pattern
    QString fixed;    // used when replacer is null
    Replacer replacer = nullptr;
    bool germanBOnly = false; // the typed "B" read as B flat
    QString word;             // for word rules: a match needs this word in some letter case

    bool mayMatch(const QString& text) const {
        // Qt's caseless search folds more letters than the pattern does, so it only ever lets more through.
        if (!word.isEmpty()) return text.contains(word, Qt::CaseInsensitive);
        for (const QChar c : triggers) {
            if (text.contains(c)) return true;
        }
        return false;
    }
};

Rule fixedRule(const QString& pattern, const QString& triggers, const QString& replacement,
               bool germanBOnly = false) {
    return Rule{ecma::compile(pattern), triggers, replacement, nullptr, germanBOnly};
}

Rule mappedRule(const QString& pattern, const QString& triggers, Replacer replacer) {
    return Rule{ecma::compile(pattern), triggers, QString(), replacer, false};
}

// Case-insensitive word rules: the word in any letter case becomes the canonical spelling.
Rule wordRule(QLatin1StringView word, const QString& replacement) {
    Rule rule = fixedRule(ecma::caseless(word), QString(), replacement);
    rule.word = QString(word);
    return rule;
}

QString g(const QRegularExpressionMatch& m, int n) {
    return m.captured(n);
}

// The rewriting rules of a chord text, applied in this order.
const QList<Rule>& rewriteRules() {
    static const QList<Rule> rules = [] {
        const auto L = [](const char* utf8) { return QString::fromUtf8(utf8); };
        QList<Rule> r;
        r << fixedRule(L("^BB(?![b#])"), L("B"), L("Bb"));
        r << fixedRule(L("/BB(?![b#])"), L("B"), L("/Bb"));
        r << fixedRule(L("^B(?![b#])"), L("B"), L("Bb"), true);
        r << fixedRule(L("/B(?![b#])"), L("B"), L("/Bb"), true);
        r << fixedRule(L("^[Hh]b"), L("Hh"), L("Bb"));
        r << fixedRule(L("^[Hh](?!b)"), L("Hh"), L("B"));
        r << fixedRule(L("/[Hh]b"), L("Hh"), L("/Bb"));
        r << fixedRule(L("/[Hh](?![b])"), L("Hh"), L("/B"));
        // "o/" is half-diminished unless a bass letter follows the slash; "o" alone is diminished
        // unless it starts "omit".
        r << mappedRule(L("^([A-Ga-g][b#]?)o/(?![A-Ga-g])"), L("o"),
                        [](const QRegularExpressionMatch& m) { return g(m, 1) + QStringLiteral("ø"); });
        r << mappedRule(L("^([A-Ga-g][b#]?)o(?!mit)"), L("o"),
                        [](const QRegularExpressionMatch& m) { return g(m, 1) + QStringLiteral("°"); });
        r << mappedRule(L("ø(\\d+)?"), L("ø"), [](const QRegularExpressionMatch& m) {
            return QStringLiteral("m") + ecma::group(m, 1).value_or(QStringLiteral("7")) +
                   QStringLiteral("b5");
        });
        r << mappedRule(L("Δ(\\d+)?"), L("Δ"), [](const QRegularExpressionMatch& m) {
            return QStringLiteral("maj") + ecma::group(m, 1).value_or(QStringLiteral("7"));
        });
        r << fixedRule(QRegularExpression::escape(L("°")), L("°"), L("dim"));
        r << mappedRule(L("^([A-Ga-g][b#]?)\\+"), L("+"),
                        [](const QRegularExpressionMatch& m) { return g(m, 1) + QStringLiteral("aug"); });
        r << wordRule(QLatin1StringView("minor"), L("m"));
        r << wordRule(QLatin1StringView("major"), L("maj"));
        r << wordRule(QLatin1StringView("diminished"), L("dim"));
        r << wordRule(QLatin1StringView("augmented"), L("aug"));
        r << wordRule(QLatin1StringView("min"), L("m"));
        for (const char* word : {"dim", "aug", "sus", "maj", "add", "omit"}) {
            r << wordRule(QLatin1StringView(word), QString::fromLatin1(word));
        }
        r << mappedRule(L("^([A-Ga-g][b#]?m?)M(\\d)"), L("M"), [](const QRegularExpressionMatch& m) {
            return g(m, 1) + QStringLiteral("maj") + g(m, 2);
        });
        r << mappedRule(L("^([A-Ga-g][b#]?m?)j(\\d+)?"), L("j"), [](const QRegularExpressionMatch& m) {
            return g(m, 1) + QStringLiteral("maj") + ecma::group(m, 2).value_or(QStringLiteral("7"));
        });
        r << mappedRule(L("^([A-Ga-g][b#]?)-"), L("-"),
                        [](const QRegularExpressionMatch& m) { return g(m, 1) + QStringLiteral("m"); });
        return r;
    }();
    return rules;
}

const QRegularExpression& whitespaceRuns() {
    static const QRegularExpression re = ecma::compile(ecma::whitespaceClass() + QStringLiteral("+"));
    return re;
}

const QRegularExpression& lowerBassLetter() {
    static const QRegularExpression re = ecma::compile(QStringLiteral("/([a-g])"));
    return re;
}

// The strict chord pattern; "\z" because PCRE's "$" would also accept a trailing newline.
const QRegularExpression& chordRegexStrict() {
    static const QRegularExpression re = ecma::compile(QStringLiteral(
        "^[A-G][#b]?(?:mmaj|m(?!aj)|maj|dim|aug|sus[24]?)?(?:11|13|5|6|7|9)?(?:/9)?(?:\\([^)]*\\))?"
        "(?:[#b](?:11|13|5|9))*(?:sus[24]?)?(?:add(?:2|4|9|11))?(?:(?:no|omit)[35])*(?:/[A-G][#b]?)?\\z"));
    return re;
}

// N and C in either case, in this order, with any dots around them.
bool isNoChordSpelling(const QString& compact) {
    QString letters;
    for (const QChar c : compact) {
        if (c == QLatin1Char('.')) continue;
        if (letters.size() == 2) return false;
        letters += c.toUpper();
    }
    return letters == QLatin1String("NC");
}

} // namespace

ChordNotation ChordSyntax::notation() {
    const unsigned bits = g_notation.load();
    return {.internationalNoteNames = (bits & kInternational) != 0,
            .halfDiminishedAsSymbol = (bits & kHalfDiminishedSymbol) != 0};
}
void ChordSyntax::setNotation(ChordNotation notation) {
    g_notation.store(bitsOf(notation));
}
void ChordSyntax::setInternationalNoteNames(bool on) {
    setBit(kInternational, on);
}
void ChordSyntax::setHalfDiminishedAsSymbol(bool on) {
    setBit(kHalfDiminishedSymbol, on);
}

ChordSyntax::NotationOverride::NotationOverride(ChordNotation notation) : previous_(ChordSyntax::notation()) {
    setNotation(notation);
}
ChordSyntax::NotationOverride::~NotationOverride() {
    setNotation(previous_);
}

QString ChordSyntax::normalize(const QString& text) {
    return normalizeWith(text, false);
}

QString ChordSyntax::normalizeTyped(const QString& text) {
    return normalizeTyped(text, notation());
}

QString ChordSyntax::normalizeTyped(const QString& text, ChordNotation notation) {
    return normalizeWith(text, !notation.internationalNoteNames);
}

QString ChordSyntax::normalizeWith(const QString& text, bool germanB) {
    // Removing every white-space run also trims; QString::trimmed would drop U+0085 too, which is no
    // white space to a chord symbol.
    QString t = text;
    t.remove(whitespaceRuns());
    if (t.isEmpty()) return QString();
    if (isNoChordSpelling(t)) return noChord;
    if (t == productToken) return t;

    for (const Rule& rule : rewriteRules()) {
        if ((rule.germanBOnly && !germanB) || !rule.mayMatch(t)) continue;
        if (rule.replacer) {
            t = ecma::replaceAll(t, rule.re, rule.replacer);
        } else {
            t = ecma::replaceAll(t, rule.re, [&rule](const QRegularExpressionMatch&) { return rule.fixed; });
        }
    }
    // After the rules, t may still start with a lower-case root and carry lower-case bass letters.
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    if (!t.contains(QLatin1Char('/'))) return t;
    return ecma::replaceAll(t, lowerBassLetter(), [](const QRegularExpressionMatch& m) {
        return QStringLiteral("/") + m.captured(1).toUpper();
    });
}

bool ChordSyntax::isValid(const QString& text) {
    if (text.isEmpty()) return false;
    return isValidNormalized(normalize(text));
}

bool ChordSyntax::isValidNormalized(const QString& text) {
    if (text.isEmpty()) return false;
    if (text == noChord || text == slash || text == productToken) return true;
    return chordRegexStrict().match(text).hasMatch();
}

QString ChordSyntax::toDisplay(const QString& text, bool parenthesizeTensions) {
    return toDisplay(text, notation(), parenthesizeTensions);
}

QString ChordSyntax::toDisplay(const QString& text, ChordNotation notation, bool parenthesizeTensions) {
    if (text.isEmpty()) return text;
    QString t = text;
    if (notation.halfDiminishedAsSymbol) {
        t.replace(QLatin1String("dim"), QStringLiteral("°"));
        static const QRegularExpression halfDim = ecma::compile(QStringLiteral("m(\\d+)b5"));
        t = ecma::replaceAll(t, halfDim, [](const QRegularExpressionMatch& m) {
            const QString digits = m.captured(1);
            return digits == QLatin1String("7") ? QStringLiteral("ø") : QStringLiteral("ø") + digits;
        });
    }
    if (parenthesizeTensions) t = parenthesizeTensionsOf(t);
    return t;
}

QString ChordSyntax::parenthesizeTensionsOf(const QString& text) {
    static const QRegularExpression root = ecma::compile(QStringLiteral("^[A-Ga-g][b#]?"));
    static const QRegularExpression bracketedRun =
        ecma::compile(QStringLiteral("\\(((?:[b#](?:11|13|5|9))+)\\)"));
    static const QRegularExpression run = ecma::compile(QStringLiteral("(?:[b#](?:11|13|5|9))+"));

    const QRegularExpressionMatch r = root.match(text);
    if (!r.hasMatch()) return text;
    QString tail = text.mid(r.capturedEnd(0));
    // Unwrap runs that are already bracketed so that each run ends up in exactly one pair.
    tail =
        ecma::replaceAll(tail, bracketedRun, [](const QRegularExpressionMatch& m) { return m.captured(1); });
    tail = ecma::replaceAll(tail, run, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("(") + m.captured(0) + QStringLiteral(")");
    });
    return r.captured(0) + tail;
}

} // namespace cv
