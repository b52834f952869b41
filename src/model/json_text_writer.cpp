/*
 * Appends indented JSON to a string as values, keys and containers are handed in. A stack with one
 * item count per open container decides on commas, line breaks and depth. key() marks that a value
 * is due, and the next value or container then continues its line; inside an object each of them
 * needs a key() first.
 */
#include "model/json_text_writer.h"

#include "model/number_format.h"

#include <charconv>
#include <cmath>

namespace cv {

void appendJsonString(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0; // start of the characters not yet copied
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up pass through unchanged, so UTF-8 text stays as it is.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void JsonTextWriter::newline(std::size_t level) {
    out_ += '\n';
    out_.append(2 * level, ' ');
}

void JsonTextWriter::beginValue() {
    // key() has already counted this item and written its comma and line break.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // The outermost value starts without a line break.
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_ += ',';
    newline(counts_.size());
}

void JsonTextWriter::key(std::string_view name) {
    if (counts_.back()++ > 0) out_ += ',';
    newline(counts_.size());
    appendJsonString(out_, name);
    out_ += ": ";
    afterKey_ = true;
}

void JsonTextWriter::beginObject() {
    beginValue();
    out_ += '{';
    counts_.push_back(0);
}

void JsonTextWriter::beginArray() {
    beginValue();
    out_ += '[';
    counts_.push_back(0);
}

void JsonTextWriter::close(char bracket) {
    // Read before the pop. An empty container closes on the same line as "{}" or "[]"; otherwise
    // the bracket is indented at the parent's level.
    const bool empty = counts_.back() == 0;
    counts_.pop_back();
    if (!empty) newline(counts_.size());
    out_ += bracket;
}

void JsonTextWriter::endObject() {
    close('}');
}

void JsonTextWriter::endArray() {
    close(']');
}

void JsonTextWriter::value(int v) {
    beginValue();
    // The longest int, -2147483648, takes 11 characters.
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}

void JsonTextWriter::value(double v) {
    beginValue();
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(v)) {
        out_ += "null";
        return;
    }
    appendShortestReal(out_, v);
}

void JsonTextWriter::value(bool v) {
    beginValue();
    out_ += v ? "true" : "false";
}

void JsonTextWriter::value(std::string_view v) {
    beginValue();
    appendJsonString(out_, v);
}

void JsonTextWriter::value(const QString& v) {
    beginValue();
    const QByteArray utf8 = v.toUtf8();
    appendJsonString(out_, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace cv
