#pragma once
// Title and composer credits as one line of print. A credit typed over several lines (a name, a
// web address, a date) is shown with a separator between its lines, never run together.

#include <QString>

namespace cv {

inline constexpr char16_t kCreditLineSeparator[] = u" · ";

// The lines of `text` trimmed, empty ones dropped, joined by " · "; a text without a line break
// comes back as it is.
QString creditOnOneLine(const QString& text);

} // namespace cv
