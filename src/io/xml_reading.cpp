/*
 * Loads XML text into a pugixml document and reads names, texts, attributes and numbers from it as
 * Qt strings and optionals. parse comes first and fills the caller's document; the nodes handed
 * out later are only handles into it, so it must outlive them. The searches and the text reader
 * share one walk in document order that stays below the given node. Absent nodes read as empty
 * text, and malformed numbers come back as nothing instead of throwing, so callers choose their
 * own defaults.
 */
#include "io/xml_reading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace cv::xml {

namespace {

// Steps to the next node in document order below `top`, or an empty node at the end.
pugi::xml_node nextInOrder(pugi::xml_node n, const pugi::xml_node& top) {
    // Child first, then sibling, then the nearest ancestor's sibling: in a(b(c), d) the walk from
    // a gives b, c, d. It climbs by parent links instead of recursing, so deep nesting costs no
    // stack.
    if (n.first_child()) return n.first_child();
    // The stop at top comes before its sibling is tried; otherwise the walk would run on into the
    // rest of the document.
    while (n && n != top) {
        if (n.next_sibling()) return n.next_sibling();
        n = n.parent();
    }
    return {};
}

bool isBlank(const char* s) {
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    }
    return true;
}

// The power of ten of a checked decimal number's leading digit (saturating), to tell overflow
// from underflow.
int64_t decimalExponent(const char* p, const char* e) {
    int64_t intDigits = 0, fracZeros = 0;
    bool afterPoint = false, seenNonZero = false;
    for (; p != e && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else {
            if (*p != '0') seenNonZero = true;
            if (!afterPoint && seenNonZero) ++intDigits;
            if (afterPoint && !seenNonZero) ++fracZeros;
        }
    }
    // "1250" has four integer digits and gives 3; "0.004" has two zeros after the point and gives
    // -3.
    const int64_t exponent = intDigits > 0 ? intDigits - 1 : -(fracZeros + 1);
    int64_t explicitExp = 0;
    if (p != e) {
        ++p;
        bool neg = false;
        if (*p == '+' || *p == '-') neg = (*p++ == '-');
        // The cap keeps a very long exponent from overflowing while its sign still decides the
        // result.
        for (; p != e; ++p)
            explicitExp = std::min<int64_t>(explicitExp * 10 + (*p - '0'), 1'000'000'000);
        if (neg) explicitExp = -explicitExp;
    }
    return exponent + explicitExp;
}

} // namespace

// Returns nothing on success and the error message on failure, so a set value means that the
// document must not be used.
std::optional<QString> parse(const QByteArray& utf8, pugi::xml_document& doc) {
    // parse_default resolves the predefined entities and character references; DOCTYPE is skipped
    // (never loaded), so declared entities stay as written instead of expanding. As a fragment the
    // reader keeps text beside the root element, which the check below refuses.
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()),
                        pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
    if (!r) {
        return QString::fromUtf8(r.description()) + QStringLiteral(" (Zeichen ") + QString::number(r.offset) +
               QLatin1Char(')');
    }
    int roots = 0;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) ++roots;
        // Line breaks and spaces around the root are allowed; other text is not.
        if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) && !isBlank(n.value())) {
            return QStringLiteral("Text outside the root element");
        }
    }
    // Reading as a fragment also accepts input without an element, so zero roots must be refused
    // here as well as two.
    if (roots != 1) return QStringLiteral("Document must have exactly one root element");
    return std::nullopt;
}

pugi::xml_node rootElement(const pugi::xml_document& doc) {
    return doc.document_element();
}

// Cuts a namespace prefix: "m:note" gives "note". The searches below compare the full name
// instead, prefix included.
QString localName(const pugi::xml_node& element) {
    const char* name = element.name();
    const char* colon = std::strrchr(name, ':');
    return QString::fromUtf8(colon ? colon + 1 : name);
}

// The node itself is not among the results, even if its name matches.
std::vector<pugi::xml_node> descendants(const pugi::xml_node& node, const char* name) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n = nextInOrder(node, node); n; n = nextInOrder(n, node)) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) out.push_back(n);
    }
    return out;
}

pugi::xml_node firstDescendant(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node n = nextInOrder(node, node); n; n = nextInOrder(n, node)) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0) return n;
    }
    return {};
}

// Joins the text at any depth without separators, so an element holding "a" and a nested "b" reads
// "ab". Only the outer ends are trimmed.
QString text(const pugi::xml_node& node) {
    // Lets childText pass on a child that does not exist.
    if (!node) return {};
    QByteArray joined;
    for (pugi::xml_node n = node.first_child() ? node.first_child() : pugi::xml_node(); n;
         n = nextInOrder(n, node)) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) joined.append(n.value());
    }
    return QString::fromUtf8(joined).trimmed();
}

// Reads the first child of that name. A missing child and an empty one both give empty text; where
// that matters, the caller has to test for the child itself.
QString childText(const pugi::xml_node& node, const char* name) {
    return text(node.child(name));
}

// Unlike childText this tells a missing attribute from an empty one.
std::optional<QString> attribute(const pugi::xml_node& node, const char* name) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return std::nullopt;
    return QString::fromUtf8(a.value());
}

// Takes an optional sign and digits, nothing else: "+5" and "-3" pass, while "4.0", a lone sign
// and empty text give nothing.
std::optional<int64_t> parseInt(const QString& text) {
    const QByteArray s = text.toLatin1();
    const char* b = s.constData();
    const char* e = b + s.size();
    bool negative = false;
    if (b != e && (*b == '+' || *b == '-')) negative = (*b++ == '-');
    if (b == e) return std::nullopt;
    for (const char* p = b; p != e; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
    }
    // Parse the magnitude as unsigned so that the most negative value still fits.
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(b, e, magnitude);
    // Refuses more digits than 64 bits can hold instead of cutting the number down.
    if (ec != std::errc() || end != e) return std::nullopt;
    constexpr uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!negative) {
        if (magnitude > maxPositive) return std::nullopt;
        return static_cast<int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) return std::nullopt;
    // The magnitude 9223372036854775808 has no positive int64_t to negate, so the minimum is
    // returned directly.
    return magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                        : -static_cast<int64_t>(magnitude);
}

// A value outside the int range is refused, not wrapped.
std::optional<int> parseInt32(const QString& text) {
    const auto v = parseInt(text);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

// Checks the grammar by hand before converting, which keeps out "inf" and "nan", forms that
// from_chars would accept. "+1.5", ".5" and "5." pass; "." and "1e" do not.
std::optional<double> parseNumber(const QString& text) {
    const QByteArray s = text.toLatin1();
    const char* p = s.constData();
    const char* e = p + s.size();
    // Grammar: [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
    const char* start = p;
    if (p != e && (*p == '+' || *p == '-')) ++p;
    const char* mantissa = p;
    int digits = 0;
    while (p != e && *p >= '0' && *p <= '9')
        ++p, ++digits;
    if (p != e && *p == '.') {
        ++p;
        while (p != e && *p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (p != e && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != e && (*p == '+' || *p == '-')) ++p;
        const char* expDigits = p;
        while (p != e && *p >= '0' && *p <= '9')
            ++p;
        if (p == expDigits) return std::nullopt;
    }
    // The whole text has to be used up, so "4 beats" is no number.
    if (p != e || text.size() != s.size()) return std::nullopt;
    double value = 0;
    // from_chars takes no '+'; the sign is applied by hand.
    const auto [end, ec] = std::from_chars(mantissa, e, value);
    if (end != e) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large has no finite value; too small reads as zero.
        if (decimalExponent(mantissa, e) >= 0) return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    // The conversion began after the sign, so start is still needed to find it.
    if (*start == '-') value = -value;
    return value;
}

} // namespace cv::xml
