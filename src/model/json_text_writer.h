#pragma once
// Writes JSON text straight from values, laid out as the song file stores it: two spaces per level,
// one member or element per line, "[]" and "{}" when empty, reals in their shortest form with ".0"
// for whole values. Building a document tree first cost more than the writing itself.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace cv {

class JsonTextWriter {
  public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The key of the object's next member; its value follows.
    void key(std::string_view name);

    void value(int v);
    void value(double v);
    void value(bool v);
    void value(std::string_view v);
    void value(const char* v) { value(std::string_view(v)); }
    void value(const QString& v);

    template <typename T> void member(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

  private:
    void beginValue();
    void close(char bracket);
    void newline(std::size_t level);

    std::string& out_;
    // Per open object or array: how many members or elements it holds so far.
    std::vector<int> counts_;
    bool afterKey_ = false;
};

// Appends `s` as a JSON string: quotes, the escapes of ECMAScript's JSON.stringify, and UTF-8 as is.
void appendJsonString(std::string& out, std::string_view s);

} // namespace cv
