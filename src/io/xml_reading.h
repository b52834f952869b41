#pragma once
// Reading conventions for imported XML: strict parsing on top of pugixml, first child of a name,
// descendants in document order, trimmed text, integer and number parsing. Every walk is
// iterative, so hostile nesting depth cannot exhaust the stack.

#include <QString>
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace cv::xml {

// Parses UTF-8 text into doc: well-formed with exactly one root element and no text beside it;
// the predefined entities and character references are resolved, no DTD is ever loaded and no
// declared entity is expanded. Returns the reader's message on failure, nothing on success.
std::optional<QString> parse(const QByteArray& utf8, pugi::xml_document& doc);

// The root element of a parsed document.
pugi::xml_node rootElement(const pugi::xml_document& doc);

// Name without a namespace prefix.
QString localName(const pugi::xml_node& element);

// Every element named `name` below `node` (not node itself), in document order.
std::vector<pugi::xml_node> descendants(const pugi::xml_node& node, const char* name);

// The first element named `name` below `node`, in document order, or an empty node.
pugi::xml_node firstDescendant(const pugi::xml_node& node, const char* name);

// All text and character data below the node at any depth, joined, trimmed at both ends.
QString text(const pugi::xml_node& node);

// Trimmed text of the first child named `name`; an empty text when there is no such child.
QString childText(const pugi::xml_node& node, const char* name);

// An attribute's value, or nothing when absent.
std::optional<QString> attribute(const pugi::xml_node& node, const char* name);

// An optional sign and decimal digits that fit in 64 bits; anything else is nothing.
std::optional<int64_t> parseInt(const QString& text);
// The same, limited to values an int holds.
std::optional<int> parseInt32(const QString& text);

// A decimal number with optional fraction and exponent whose value is finite; else nothing.
std::optional<double> parseNumber(const QString& text);

} // namespace cv::xml
