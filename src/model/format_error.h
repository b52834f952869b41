#pragma once
// The failure of a file reader on content it cannot read: carries the fixed German message that
// the page shows inside its localised invalid-file text. Distinct from other exceptions so that a
// caller can tell a format error from a programming or type error.

#include <QString>
#include <stdexcept>

namespace cv {

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace cv
