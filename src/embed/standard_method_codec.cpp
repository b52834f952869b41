/*
 * Turns QVariant trees into tagged bytes and back. Encoding recurses through putValue, which
 * appends to the caller's buffer and gives up at the first value it has no tag for. Decoding moves
 * a Reader forward over the bytes; the first failure's text is kept, and later reads then fail
 * too. At the end, finish turns a missing result or leftover bytes into an error text. Method
 * calls and envelopes are thin framings around the same values.
 */
#include "embed/standard_method_codec.h"

#include <QStringDecoder>
#include <limits>

namespace cv::StandardMethodCodec {

namespace {

// These numbers are the wire format: changing one breaks the exchange with a peer built with the
// old value.
enum Tag : quint8 {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt = 3,
    tagText = 4,
    tagList = 5,
    tagMap = 6
};

// Lowest byte first whatever the machine's byte order: 300 is written as 2C 01 00 00.
void putU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// The count is in UTF-8 bytes, not characters: "é" is written with count 2, then C3 A9.
void putText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    putU32(out, quint32(utf8.size()));
    out.append(utf8);
}

// On false, `out` may already hold part of the value, so callers must drop the buffer. The
// outermost value has depth 0; a value at depth 64 is still written, one at 65 is refused.
bool putValue(QByteArray& out, const QVariant& value, int depth) {
    if (depth > kMaxDepth) return false;
    // A null QString is a valid variant, so it does not match here and is written as empty text.
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        out.append(char(tagNull));
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.append(char(value.toBool() ? tagTrue : tagFalse));
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qint64 v = value.toLongLong();
        out.append(char(tagInt));
        for (int i = 0; i < 8; ++i)
            out.append(char((quint64(v) >> (8 * i)) & 0xff));
        return true;
    }
    case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        // A number above the signed maximum would come back negative, so 2^63 is refused while
        // 2^63 - 1 is written as an ordinary int.
        if (v > quint64(std::numeric_limits<qint64>::max())) return false;
        return putValue(out, QVariant(qint64(v)), depth);
    }
    case QMetaType::QString:
        out.append(char(tagText));
        putText(out, value.toString());
        return true;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // A QStringList has no tag of its own and decodes as a QVariantList of texts.
        const QVariantList list = value.toList();
        out.append(char(tagList));
        putU32(out, quint32(list.size()));
        for (const QVariant& item : list) {
            if (!putValue(out, item, depth + 1)) return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append(char(tagMap));
        putU32(out, quint32(map.size()));
        // QVariantMap iterates in key order, so the order of insertion does not affect the bytes.
        // Keys carry their own text tag, which the decoder checks.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            out.append(char(tagText));
            putText(out, it.key());
            if (!putValue(out, it.value(), depth + 1)) return false;
        }
        return true;
    }
    // Doubles, byte arrays and other types without a case fail the whole encoding; nothing is
    // converted or skipped.
    default:
        return false;
    }
}

// Reads from a byte array that may be cut anywhere; every read checks what is left first.
class Reader {
  public:
    // Keeps a reference, so the byte array must outlive the reader.
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }
    const QString& error() const { return error_; }
    // A non-empty text is the failure flag, so every error message must have content.
    bool failed() const { return !error_.isEmpty(); }

    std::optional<quint8> byte() {
        if (!need(1)) return std::nullopt;
        return quint8(bytes_[pos_++]);
    }
    // The cast to quint8 comes before widening because char may be signed: 0xFF would otherwise
    // fill the higher bytes with ones.
    std::optional<quint32> u32() {
        if (!need(4)) return std::nullopt;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(quint8(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    std::optional<qint64> i64() {
        if (!need(8)) return std::nullopt;
        quint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v |= quint64(quint8(bytes_[pos_ + i])) << (8 * i);
        pos_ += 8;
        return qint64(v);
    }
    std::optional<QString> textPayload() {
        const auto size = u32();
        if (!size || !need(qint64(*size))) return std::nullopt;
        // Stateless makes a character cut off at the end of the text an error instead of being
        // held for a next chunk.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(QByteArrayView(bytes_).sliced(pos_, qsizetype(*size)));
        if (decoder.hasError()) return fail(QStringLiteral("malformed UTF-8 text"));
        pos_ += qsizetype(*size);
        return text;
    }
    std::optional<QString> text() {
        const auto tag = byte();
        if (!tag) return std::nullopt;
        if (*tag != tagText) return fail(QStringLiteral("text expected"));
        return textPayload();
    }

    // An empty optional means failure; an optional holding an invalid QVariant is a decoded null.
    // Items of lists and maps are read at depth + 1, so the limit also bounds this recursion.
    std::optional<QVariant> value(int depth) {
        if (depth > kMaxDepth) return fail(QStringLiteral("values nested too deeply"));
        const auto tag = byte();
        if (!tag) return std::nullopt;
        switch (*tag) {
        case tagNull:
            return QVariant();
        case tagTrue:
            return QVariant(true);
        case tagFalse:
            return QVariant(false);
        case tagInt: {
            const auto v = i64();
            if (!v) return std::nullopt;
            return QVariant(qlonglong(*v));
        }
        case tagText: {
            auto t = textPayload();
            if (!t) return std::nullopt;
            return QVariant(*t);
        }
        case tagList: {
            const auto count = u32();
            if (!count) return std::nullopt;
            QVariantList list;
            // Each item takes at least one byte: a count beyond what is left is a lie.
            if (!need(qint64(*count))) return std::nullopt;
            list.reserve(qsizetype(*count));
            for (quint32 i = 0; i < *count; ++i) {
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                list.append(*item);
            }
            return QVariant(list);
        }
        case tagMap: {
            const auto count = u32();
            if (!count) return std::nullopt;
            // Two bytes per pair is a loose lower bound that rejects absurd counts early: 10 pairs
            // with 15 bytes left fail before any is read. The 64-bit product cannot overflow.
            if (!need(2 * qint64(*count))) return std::nullopt;
            QVariantMap map;
            for (quint32 i = 0; i < *count; ++i) {
                auto key = text();
                // fail() keeps an earlier error, so a key cut short is still reported as
                // truncated.
                if (!key) return fail(QStringLiteral("map keys must be text"));
                auto item = value(depth + 1);
                if (!item) return std::nullopt;
                // If a key occurs twice, the later value wins.
                map.insert(*key, *item);
            }
            return QVariant(map);
        }
        default:
            return fail(QStringLiteral("unknown value tag %1").arg(*tag));
        }
    }

  private:
    // Does not move the position; callers advance it after reading. Taking qint64 keeps a u32
    // count positive, however large.
    bool need(qint64 n) {
        if (failed()) return false;
        if (n > qint64(bytes_.size() - pos_)) {
            error_ = QStringLiteral("message truncated");
            return false;
        }
        return true;
    }
    // Returning nullopt_t lets readers of any optional type end with `return fail(...)`.
    std::nullopt_t fail(const QString& message) {
        if (!failed()) error_ = message;
        return std::nullopt;
    }

    const QByteArray& bytes_;
    qsizetype pos_ = 0;
    QString error_;
};

// The reader's own error comes first, since after a failure the position says nothing about
// leftover bytes.
template <typename T> Decoded<T> finish(const Reader& reader, std::optional<T> result) {
    if (!result) return reader.failed() ? reader.error() : QStringLiteral("malformed message");
    if (!reader.atEnd()) return QStringLiteral("bytes left over after the message");
    return std::move(*result);
}

} // namespace

std::optional<QByteArray> encodeValue(const QVariant& value) {
    QByteArray out;
    if (!putValue(out, value, 0)) return std::nullopt;
    return out;
}

Decoded<QVariant> decodeValue(const QByteArray& bytes) {
    Reader reader(bytes);
    auto v = reader.value(0);
    return finish(reader, std::move(v));
}

// Method "a" without arguments becomes 04 01 00 00 00 61 00: text tag, count 1, the letter, then
// null.
std::optional<QByteArray> encodeMethodCall(const MethodCall& call) {
    QByteArray out;
    out.append(char(tagText));
    putText(out, call.method);
    if (!putValue(out, call.arguments, 0)) return std::nullopt;
    return out;
}

Decoded<MethodCall> decodeMethodCall(const QByteArray& bytes) {
    Reader reader(bytes);
    std::optional<MethodCall> call;
    if (auto method = reader.text()) {
        if (auto args = reader.value(0)) call = MethodCall{*method, *args};
    }
    return finish(reader, std::move(call));
}

std::optional<QByteArray> encodeSuccess(const QVariant& value) {
    // This byte is the envelope kind, not a value tag; a null success is therefore 00 00.
    QByteArray out(1, char(0));
    if (!putValue(out, value, 0)) return std::nullopt;
    return out;
}

QByteArray encodeError(const MethodError& error) {
    QByteArray out(1, char(1));
    out.append(char(tagText));
    putText(out, error.code);
    if (error.message.isEmpty()) {
        out.append(char(tagNull));
    } else {
        out.append(char(tagText));
        putText(out, error.message);
    }
    // Details are encoded into their own buffer because a failed putValue can leave partial bytes,
    // which would corrupt the envelope.
    QByteArray details;
    if (!putValue(details, error.details, 0)) details = QByteArray(1, char(tagNull));
    out.append(details);
    return out;
}

Decoded<MethodResult> decodeEnvelope(const QByteArray& bytes) {
    Reader reader(bytes);
    std::optional<MethodResult> result;
    if (const auto kind = reader.byte()) {
        if (*kind == 0) {
            if (auto v = reader.value(0)) result = MethodResult::success(*v);
        } else if (*kind == 1) {
            auto code = reader.text();
            auto message = code ? reader.value(0) : std::nullopt;
            auto details = message ? reader.value(0) : std::nullopt;
            if (details) {
                // toString() would quietly turn a number into text, so the type is checked first.
                // A null message passes and becomes an empty string.
                if (message->isValid() && message->typeId() != QMetaType::QString) {
                    return QStringLiteral("error message must be text or null");
                }
                result = MethodResult::failure({*code, message->toString(), *details});
            }
        } else {
            return QStringLiteral("unknown envelope kind %1").arg(*kind);
        }
    }
    return finish(reader, std::move(result));
}

} // namespace cv::StandardMethodCodec
