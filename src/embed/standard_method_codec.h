#pragma once
// The standard method encoding of the channels between the runner and the application library.
// Values are null (an invalid QVariant), bool, whole numbers (64-bit; decoded as qlonglong), text,
// lists (QVariantList) and maps with text keys (QVariantMap). Every number is little-endian.
//
//   value    := tag payload
//     0 null | 1 true | 2 false | 3 int: 8 bytes | 4 text: u32 byte count, UTF-8 bytes
//     5 list: u32 count, values | 6 map: u32 count, (text value, value) pairs
//   call     := text method name, value arguments
//   envelope := 0 value (success) | 1 text code, value message (text or null), value details (error)
//
// Decoding is strict: a truncated message, an unknown tag, malformed UTF-8, a non-text map key,
// nesting deeper than kMaxDepth or bytes left over give an error text instead of a value.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>

namespace cv {

struct MethodCall {
    QString method;
    QVariant arguments;
};

struct MethodError {
    QString code;
    QString message; // may be empty
    QVariant details;
    friend bool operator==(const MethodError&, const MethodError&) = default;
};

// What a call comes back with: a value, an error, or notImplemented when nobody handles the
// channel or the method.
class MethodResult {
  public:
    enum class Kind { success, error, notImplemented };

    static MethodResult success(QVariant value = {}) {
        return MethodResult(Kind::success, std::move(value), {});
    }
    static MethodResult failure(MethodError error) { return MethodResult(Kind::error, {}, std::move(error)); }
    static MethodResult notImplemented() { return MethodResult(Kind::notImplemented, {}, {}); }

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::success; }
    const QVariant& value() const { return value_; }
    const MethodError& error() const { return error_; }

  private:
    MethodResult(Kind kind, QVariant value, MethodError error)
        : kind_(kind), value_(std::move(value)), error_(std::move(error)) {}
    Kind kind_;
    QVariant value_;
    MethodError error_;
};

// Either the decoded thing or the reason it could not be decoded.
template <typename T> using Decoded = std::variant<T, QString>;

namespace StandardMethodCodec {

inline constexpr int kMaxDepth = 64;

// None when a value (or a value inside it) is of a kind the encoding does not carry.
std::optional<QByteArray> encodeValue(const QVariant& value);
Decoded<QVariant> decodeValue(const QByteArray& bytes);

std::optional<QByteArray> encodeMethodCall(const MethodCall& call);
Decoded<MethodCall> decodeMethodCall(const QByteArray& bytes);

// A success envelope; none when the value cannot be encoded.
std::optional<QByteArray> encodeSuccess(const QVariant& value);
// An error envelope; details that cannot be encoded are left out (null).
QByteArray encodeError(const MethodError& error);
// The result an envelope carries: success or error (never notImplemented).
Decoded<MethodResult> decodeEnvelope(const QByteArray& bytes);

} // namespace StandardMethodCodec

} // namespace cv
