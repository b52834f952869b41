#pragma once
// A strict JSON reader for the song file: the whole text parsed at once into one flat array of
// values (no allocation per value), read through light handles. It accepts exactly what RFC 8259
// allows (a UTF-8 byte order mark at the start is skipped, a NUL byte ends the text), refuses
// numbers beyond double range, and nests as deep as the text does without using the native stack.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class JsonDocument;

// One value of a document; valid while the document lives. A default handle is absent.
class JsonValue {
  public:
    enum class Kind : std::uint8_t {
        absent,
        null,
        boolean,
        unsignedInteger,
        integer,
        real,
        string,
        array,
        object
    };

    JsonValue() = default;
    Kind kind() const;
    bool isPresent() const { return doc_ != nullptr; }
    bool isNull() const { return kind() == Kind::null; }
    bool isBoolean() const { return kind() == Kind::boolean; }
    bool isNumber() const;
    // A number written without fraction or exponent that fits 64 bits (signed or not).
    bool isInteger() const;
    bool isUnsigned() const { return kind() == Kind::unsignedInteger; }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isObject() const { return kind() == Kind::object; }

    bool boolean() const;
    double real() const; // any number as a double
    std::int64_t integer() const;
    std::uint64_t unsignedInteger() const;
    std::string_view string() const; // UTF-8, escapes resolved

    // Elements of an array or members of an object; 0 for any other value.
    std::size_t size() const;
    // The member named `key`; absent when there is none. Of members with the same name the last
    // one counts.
    JsonValue member(std::string_view key) const;

    // Elements of an array, members (name, value) of an object, in the text's order.
    class Iterator;
    Iterator begin() const;
    Iterator end() const;

  private:
    friend class JsonDocument;
    friend class Iterator;
    JsonValue(const JsonDocument* doc, std::uint32_t index) : doc_(doc), index_(index) {}
    const JsonDocument* doc_ = nullptr;
    std::uint32_t index_ = 0;
};

class JsonValue::Iterator {
  public:
    // The element, or the value of the member.
    JsonValue operator*() const;
    // The member's name (objects only).
    std::string_view name() const;
    Iterator& operator++();
    bool operator==(const Iterator& o) const { return index_ == o.index_; }
    bool operator!=(const Iterator& o) const { return index_ != o.index_; }

  private:
    friend class JsonValue;
    Iterator(const JsonDocument* doc, std::uint32_t index, bool members)
        : doc_(doc), index_(index), members_(members) {}
    const JsonDocument* doc_ = nullptr;
    std::uint32_t index_ = 0; // the element, or the member's name
    bool members_ = false;
};

class JsonDocument {
  public:
    // Parses `utf8` (kept by the document). On failure the document holds no value and `error()`
    // says where and what, in the words of a parser: "line 1, column 21: unexpected end of input".
    static JsonDocument parse(std::string utf8);

    bool ok() const { return !nodes_.empty(); }
    const std::string& error() const { return error_; }
    JsonValue root() const { return ok() ? JsonValue(this, 0) : JsonValue(); }

    JsonDocument(JsonDocument&&) = default;
    JsonDocument& operator=(JsonDocument&&) = default;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

  private:
    friend class JsonValue;
    friend class JsonValue::Iterator;
    friend class JsonParser;
    JsonDocument() = default;

    struct Node {
        JsonValue::Kind kind = JsonValue::Kind::null;
        bool escaped = false;    // a string whose text lives in escaped_
        std::uint32_t end = 0;   // index after this value and everything in it
        std::uint64_t count = 0; // elements or members; a string's offset
        union {
            bool boolean;
            double real;
            std::int64_t integer;
            std::uint64_t unsignedInteger;
            std::uint64_t length; // of a string
        };
        Node() : unsignedInteger(0) {}
    };
    std::string_view textOf(const Node& n) const;

    std::string text_;
    std::string escaped_; // strings with escapes, resolved
    std::vector<Node> nodes_;
    std::string error_;
};

} // namespace cv
