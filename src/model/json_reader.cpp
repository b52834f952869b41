/*
 * Turns a JSON text into one flat list of nodes in the text's order and reads values back out of
 * it by index. The parser appends a container before its contents and sets its end index when it
 * closes, so readers can step over a whole subtree in one jump. An object member is a string node
 * for the name directly followed by the value's node; lookup and iteration both rely on that
 * pairing. Strings without escapes stay as offsets into the text, the others are resolved into a
 * second store. A failed parse leaves no nodes, which is how the document knows it is not ok.
 */
#include "model/json_reader.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace cv {

namespace {

// A number's text as strtod reads it in the "C" locale: the fallback for values from_chars
// refuses as out of range (a subnormal result comes out as strtod gives it, an overflow as
// infinity).
double jsonReaderStrtod(const char* first, const char* last) {
    // Made at the first call and kept for the life of the program. Under the program's own locale
    // the decimal separator may be a comma, and strtod would then stop at the '.'.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const std::string token(first, last);
    return strtod_l(token.c_str(), nullptr, c);
}

bool jsonReaderIsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes of the UTF-8 sequence starting at `p` (RFC 3629: no overlong forms, no surrogates,
// nothing past U+10FFFF); 0 when it is not one.
std::size_t jsonReaderUtf8Length(const unsigned char* p, const unsigned char* e) {
    const auto in = [&](std::size_t i, unsigned lo, unsigned hi) {
        // The bound is tested before the byte is read, so a sequence cut off by the end of the
        // text gives 0.
        return p + i < e && p[i] >= lo && p[i] <= hi;
    };
    const unsigned c = p[0];
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to
    // 0.
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, which fits two bytes.
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    // 0xED 0xA0 would begin the surrogates at U+D800.
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    // 0xF4 0x90 would already be U+110000.
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which string() has checked. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void jsonReaderAppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Builds a document's values in one pass over the text. Containers still open are a stack of
// indices on the heap, so nesting depth costs memory, never native stack.
class JsonParser {
  public:
    using Kind = JsonValue::Kind;
    using Node = JsonDocument::Node;

    // A NUL byte ends the text: song files have always been read that way, whatever follows it.
    explicit JsonParser(JsonDocument& d) : d_(d), b_(d.text_.data()), p_(b_), e_(b_ + d.text_.size()) {
        if (const void* nul = std::memchr(b_, 0, d.text_.size())) e_ = static_cast<const char*>(nul);
    }

    // Each turn of the loop handles one step of the innermost open container: its closing bracket,
    // or one element or member. value() merely opens a nested container and returns, so later
    // turns read its contents where a recursive parser would call itself.
    bool run() {
        // Node indices have 32 bits and a node uses up at least one byte of text, so this bound
        // keeps them from wrapping.
        if (d_.text_.size() >= std::numeric_limits<std::uint32_t>::max()) return fail("the text is too long");
        // A byte order mark may open the text.
        if (p_ < e_ && uchar(*p_) == 0xEF) {
            if (e_ - p_ < 3 || uchar(p_[1]) != 0xBB || uchar(p_[2]) != 0xBF)
                return fail("invalid byte order mark");
            p_ += 3;
        }
        skipSpace();
        if (!value()) return false;
        while (!open_.empty()) {
            const std::uint32_t c = open_.back();
            const bool object = d_.nodes_[c].kind == Kind::object;
            const char close = object ? '}' : ']';
            skipSpace();
            if (justOpened_) {
                justOpened_ = false;
                if (p_ < e_ && *p_ == close) {
                    ++p_;
                    closeContainer(c);
                    continue;
                }
            } else if (p_ < e_ && *p_ == ',') {
                // An item must follow the comma: in "[1,]" value() meets the ']' and fails.
                ++p_;
                skipSpace();
            } else if (p_ < e_ && *p_ == close) {
                ++p_;
                closeContainer(c);
                continue;
            } else {
                return fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
            }
            if (object) {
                if (p_ >= e_ || *p_ != '"') return fail("expected a member name");
                if (!string()) return false;
                skipSpace();
                if (p_ >= e_ || *p_ != ':') return fail("expected ':'");
                ++p_;
                skipSpace();
            }
            // Counts members, not nodes: {"a":1,"b":2} has count 2 but fills five nodes. The
            // container is reached by index because value() may reallocate the list.
            ++d_.nodes_[c].count;
            if (!value()) return false;
        }
        skipSpace();
        if (p_ != e_) return fail("unexpected text after the value");
        return true;
    }

  private:
    static unsigned char uchar(char c) { return static_cast<unsigned char>(c); }

    bool fail(const char* what) {
        std::size_t line = 1;
        const char* lineStart = b_;
        for (const char* q = b_; q < p_ && q < e_; ++q)
            if (*q == '\n') {
                ++line;
                lineStart = q + 1;
            }
        d_.error_ = "parse error at line " + std::to_string(line) + ", column " +
                    std::to_string(std::size_t(p_ - lineStart) + 1) + ": " +
                    (p_ >= e_ ? std::string("unexpected end of input") : std::string(what));
        d_.nodes_.clear();
        return false;
    }

    void skipSpace() {
        while (p_ < e_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    // The end set here is right for a value without contents; a container gets its real one in
    // closeContainer. The reference holds only until the next add, which may reallocate the list.
    Node& add(Kind kind) {
        Node& n = d_.nodes_.emplace_back();
        n.kind = kind;
        n.end = std::uint32_t(d_.nodes_.size());
        return n;
    }

    void closeContainer(std::uint32_t c) {
        d_.nodes_[c].end = std::uint32_t(d_.nodes_.size());
        open_.pop_back();
    }

    bool literal(const char* word, Kind kind, bool truth) {
        const std::size_t n = std::strlen(word);
        // What follows the word is not looked at here: in "truex" the literal passes and run()
        // fails on the x.
        if (std::size_t(e_ - p_) < n || std::memcmp(p_, word, n) != 0) return fail("invalid literal");
        p_ += n;
        add(kind).boolean = truth;
        return true;
    }

    bool value() {
        if (p_ >= e_) return fail("expected a value");
        switch (*p_) {
        case '{':
        case '[': {
            const auto index = std::uint32_t(d_.nodes_.size());
            add(*p_ == '{' ? Kind::object : Kind::array);
            ++p_;
            open_.push_back(index);
            justOpened_ = true;
            return true;
        }
        case '"':
            return string();
        case 't':
            return literal("true", Kind::boolean, true);
        case 'f':
            return literal("false", Kind::boolean, false);
        case 'n':
            return literal("null", Kind::null, false);
        default:
            if (*p_ == '-' || jsonReaderIsDigit(*p_)) return number();
            return fail("expected a value");
        }
    }

    // Checks the JSON grammar before converting, since from_chars would also take forms such as
    // "1." that JSON forbids. For "01" it stops after the zero, and run() then fails on the 1.
    bool number() {
        const char* first = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ >= e_) return fail("invalid number");
        if (*p_ == '0') {
            ++p_;
        } else if (jsonReaderIsDigit(*p_)) {
            while (p_ < e_ && jsonReaderIsDigit(*p_))
                ++p_;
        } else {
            return fail("invalid number");
        }
        bool whole = true;
        if (p_ < e_ && *p_ == '.') {
            ++p_;
            if (p_ >= e_ || !jsonReaderIsDigit(*p_)) return fail("invalid number");
            while (p_ < e_ && jsonReaderIsDigit(*p_))
                ++p_;
            whole = false;
        }
        if (p_ < e_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < e_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= e_ || !jsonReaderIsDigit(*p_)) return fail("invalid number");
            while (p_ < e_ && jsonReaderIsDigit(*p_))
                ++p_;
            whole = false;
        }
        if (whole) {
            // Whole numbers that fit 64 bits stay whole; larger ones become reals.
            std::uint64_t magnitude = 0;
            bool fits = true;
            for (const char* q = first + (negative ? 1 : 0); q < p_; ++q) {
                const auto digit = std::uint64_t(*q - '0');
                // Tests for overflow before multiplying. With 1844674407370955161 read so far, a 5
                // still gives the largest 64-bit value, while a 6 ends the loop and the number is
                // read as a real.
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    fits = false;
                    break;
                }
                magnitude = magnitude * 10 + digit;
            }
            if (fits && !negative) {
                add(Kind::unsignedInteger).unsignedInteger = magnitude;
                return true;
            }
            if (fits && magnitude <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1) {
                // Zero is handled apart because magnitude - 1 would wrap; "-0" thus becomes the
                // integer 0, while "-0.0" goes on to be a real.
                add(Kind::integer).integer =
                    magnitude == 0 ? 0 : -std::int64_t(magnitude - 1) - 1; // -2^63 without overflow
                return true;
            }
        }
        double real = 0;
        const auto [end, ec] = std::from_chars(first, p_, real);
        // from_chars leaves `real` untouched in this case, so the value has to be read again.
        if (ec == std::errc::result_out_of_range) {
            real = jsonReaderStrtod(first, p_);
        } else if (ec != std::errc() || end != p_) {
            return fail("invalid number");
        }
        if (!std::isfinite(real)) {
            // Moves the error to the number's first character; otherwise a text that ends with the
            // number would be reported as ending too early.
            p_ = first;
            return fail("number overflow");
        }
        add(Kind::real).real = real;
        return true;
    }

    // Four hexadecimal digits after "\u"; -1 when they are not.
    long hex4() {
        // p_ moves only when all four digits are good, so an error points at the first of them.
        if (e_ - p_ < 4) return -1;
        long v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p_[i];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return -1;
            v = v * 16 + digit;
        }
        p_ += 4;
        return v;
    }

    // Expects p_ on the opening quote. A string without escapes is never copied; the first escape
    // copies what was read so far, and everything after it is appended there as well.
    bool string() {
        ++p_; // the opening quote
        const char* start = p_;
        std::string* out = nullptr; // the resolved text once an escape is met
        std::size_t offset = 0;
        for (;;) {
            if (p_ >= e_) return fail("unterminated string");
            const unsigned char c = uchar(*p_);
            if (c == '"') break;
            // A raw line break or tab inside a string ends here; it has to be written as an
            // escape.
            if (c < 0x20) return fail("control character in a string");
            if (c < 0x80 && c != '\\') {
                if (out) *out += char(c);
                ++p_;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t n = jsonReaderUtf8Length(reinterpret_cast<const unsigned char*>(p_),
                                                           reinterpret_cast<const unsigned char*>(e_));
                if (n == 0) return fail("invalid UTF-8 in a string");
                if (out) out->append(p_, n);
                p_ += std::ptrdiff_t(n);
                continue;
            }
            // An escape: from here on the text is resolved into the document's own store.
            if (!out) {
                out = &d_.escaped_;
                // An offset is kept because the store is shared by all escaped strings and may
                // move as it grows.
                offset = out->size();
                out->append(start, std::size_t(p_ - start));
            }
            ++p_;
            if (p_ >= e_) return fail("unterminated string");
            switch (*p_++) {
            case '"':
                *out += '"';
                break;
            case '\\':
                *out += '\\';
                break;
            case '/':
                *out += '/';
                break;
            case 'b':
                *out += '\b';
                break;
            case 'f':
                *out += '\f';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            case 't':
                *out += '\t';
                break;
            case 'u': {
                long cp = hex4();
                if (cp < 0) return fail("'\\u' must be followed by 4 hexadecimal digits");
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("a low surrogate must follow a high one");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (e_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                        return fail("a high surrogate must be followed by a low one");
                    p_ += 2;
                    const long low = hex4();
                    if (low < 0) return fail("'\\u' must be followed by 4 hexadecimal digits");
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("a high surrogate must be followed by a low one");
                    // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                // An escaped zero adds a NUL byte to the string, so readers must go by the length
                // and not by a terminator.
                jsonReaderAppendUtf8(*out, std::uint32_t(cp));
                break;
            }
            default:
                // Steps back onto the character after the backslash so that the error names its
                // column.
                --p_;
                return fail("invalid escape");
            }
        }
        Node& n = add(Kind::string);
        if (out) {
            n.escaped = true;
            n.count = offset;
            n.length = out->size() - offset;
        } else {
            n.count = std::uint64_t(start - b_);
            n.length = std::uint64_t(p_ - start);
        }
        ++p_; // the closing quote
        return true;
    }

    JsonDocument& d_;
    const char* b_;
    const char* p_;
    const char* e_;
    // Indices of the containers not yet closed, innermost last; pointers would break when the node
    // list grows.
    std::vector<std::uint32_t> open_;
    // True between an opening bracket and the first step inside it, where a closing bracket or an
    // item without a comma is allowed.
    bool justOpened_ = false;
};

JsonDocument JsonDocument::parse(std::string utf8) {
    JsonDocument d;
    d.text_ = std::move(utf8);
    // Most texts hold a value for every eight bytes or so.
    d.nodes_.reserve(d.text_.size() / 8 + 1);
    // The text must be in place first, as the parser keeps pointers into it. The nodes store
    // offsets, so the document can be moved afterwards, but handles hold its address and should be
    // taken from its final place.
    JsonParser parser(d);
    if (!parser.run()) {
        d.nodes_.clear();
        // Gives back the room reserved above, which a failed document has no use for.
        d.nodes_.shrink_to_fit();
    }
    return d;
}

std::string_view JsonDocument::textOf(const Node& n) const {
    const std::string& store = n.escaped ? escaped_ : text_;
    return std::string_view(store.data() + n.count, std::size_t(n.length));
}

JsonValue::Kind JsonValue::kind() const {
    return doc_ ? doc_->nodes_[index_].kind : Kind::absent;
}

bool JsonValue::isNumber() const {
    const Kind k = kind();
    return k == Kind::unsignedInteger || k == Kind::integer || k == Kind::real;
}

bool JsonValue::isInteger() const {
    const Kind k = kind();
    return k == Kind::unsignedInteger || k == Kind::integer;
}

bool JsonValue::boolean() const {
    return isBoolean() && doc_->nodes_[index_].boolean;
}

double JsonValue::real() const {
    switch (kind()) {
    case Kind::unsignedInteger:
        // Whole numbers beyond 2^53 may be rounded here.
        return double(doc_->nodes_[index_].unsignedInteger);
    case Kind::integer:
        return double(doc_->nodes_[index_].integer);
    case Kind::real:
        return doc_->nodes_[index_].real;
    default:
        return 0;
    }
}

std::int64_t JsonValue::integer() const {
    switch (kind()) {
    case Kind::unsignedInteger:
        return std::int64_t(doc_->nodes_[index_].unsignedInteger);
    case Kind::integer:
        return doc_->nodes_[index_].integer;
    default:
        return 0;
    }
}

std::uint64_t JsonValue::unsignedInteger() const {
    return isUnsigned() ? doc_->nodes_[index_].unsignedInteger : 0;
}

std::string_view JsonValue::string() const {
    return isString() ? doc_->textOf(doc_->nodes_[index_]) : std::string_view();
}

std::size_t JsonValue::size() const {
    // The kind is checked because `count` holds an offset when the node is a string.
    return isArray() || isObject() ? std::size_t(doc_->nodes_[index_].count) : 0;
}

JsonValue JsonValue::member(std::string_view key) const {
    if (!isObject()) return {};
    // Straight over the nodes: reading a song asks every record for each of its keys.
    const std::vector<JsonDocument::Node>& nodes = doc_->nodes_;
    const std::uint32_t last = nodes[index_].end;
    // Zero can stand for "not found" because node 0 is the root and never a member's value.
    std::uint32_t found = 0;
    // Goes from name to name by jumping to the end of each value. In {"a":[1,2],"b":3} the names
    // are nodes 1 and 5, and the array at 2 ends at 5. There is no early exit, so a later
    // duplicate replaces an earlier match.
    for (std::uint32_t name = index_ + 1; name < last; name = nodes[name + 1].end) {
        const JsonDocument::Node& n = nodes[name];
        if (n.length != key.size()) continue;
        const char* text = (n.escaped ? doc_->escaped_ : doc_->text_).data() + n.count;
        if (std::memcmp(text, key.data(), key.size()) == 0) found = name + 1;
    }
    return found ? JsonValue(doc_, found) : JsonValue();
}

JsonValue::Iterator JsonValue::begin() const {
    // A plain value's end lies one past its own node, so begin must equal end for the range to be
    // empty.
    if (!isArray() && !isObject()) return end();
    return Iterator(doc_, index_ + 1, isObject());
}

JsonValue::Iterator JsonValue::end() const {
    return Iterator(doc_, doc_ ? doc_->nodes_[index_].end : 0, isObject());
}

JsonValue JsonValue::Iterator::operator*() const {
    return JsonValue(doc_, members_ ? index_ + 1 : index_);
}

std::string_view JsonValue::Iterator::name() const {
    return members_ ? doc_->textOf(doc_->nodes_[index_]) : std::string_view();
}

JsonValue::Iterator& JsonValue::Iterator::operator++() {
    // Skips the value with everything nested in it and lands on the next element or the next
    // member's name.
    index_ = doc_->nodes_[members_ ? index_ + 1 : index_].end;
    return *this;
}

} // namespace cv
