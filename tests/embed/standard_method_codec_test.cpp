/*
 * Tests the byte encoding of values, method calls and reply envelopes by sending each through its
 * encoder and back through the matching decoder. Encoders for values refuse what the format cannot
 * carry, and decoders return either the result or an error text in a variant, so the tests check
 * which alternative is held before they read it. The last test feeds the decoders cut and
 * hand-written bytes and expects an error text each time.
 */
#include "embed/standard_method_codec.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cv;
namespace codec = cv::StandardMethodCodec;

namespace {

// Wraps an empty list depth times, so the result holds depth + 1 lists: nested(0) is [] and
// nested(2) is [[[]]].
QVariant nested(int depth) {
    QVariant v = QVariantList{};
    for (int i = 0; i < depth; ++i)
        v = QVariantList{v};
    return v;
}

// Takes ints so that values above 127, such as 0xc3, can be written in the braces without a
// narrowing error; the cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(StandardMethodCodec, EveryValueKindRoundTrips) {
    const QVariant values[] = {
        QVariant(),
        QVariant(true),
        QVariant(false),
        QVariant(qlonglong(0)),
        QVariant(qlonglong(-1)),
        QVariant(std::numeric_limits<qlonglong>::max()),
        QVariant(std::numeric_limits<qlonglong>::min()),
        QVariant(QString()),
        QVariant(QStringLiteral("/Users/ä/Lieder/Blue 🎷.cvt")),
        QVariant(QVariantList{}),
        QVariant(
            QVariantList{QVariant(), true, qlonglong(7), QStringLiteral("x"), QVariantList{qlonglong(1)}}),
        QVariant(QVariantMap{}),
        QVariant(QVariantMap{{QStringLiteral("path"), QStringLiteral("/a.cvt")},
                             {QStringLiteral("nested"), QVariantMap{{QStringLiteral("ok"), false}}},
                             {QStringLiteral("none"), QVariant()}}),
        nested(codec::kMaxDepth),
    };
    for (const QVariant& v : values) {
        // The result may be empty, so it is asserted before it is dereferenced.
        const auto encoded = codec::encodeValue(v);
        ASSERT_TRUE(encoded) << v.typeName();
        const auto decoded = codec::decodeValue(*encoded);
        // The message reads the error alternative, which works because gtest evaluates the
        // streamed text only after the assertion has failed.
        ASSERT_TRUE(std::holds_alternative<QVariant>(decoded)) << std::get<QString>(decoded).toStdString();
        EXPECT_EQ(std::get<QVariant>(decoded), v) << v.typeName();
    }
    // Other whole-number types arrive as 64-bit numbers.
    EXPECT_EQ(std::get<QVariant>(codec::decodeValue(*codec::encodeValue(QVariant(42)))),
              QVariant(qlonglong(42)));
}

TEST(StandardMethodCodec, ValuesTheEncodingDoesNotCarryAreRefused) {
    // The list with 2.5 shows that one unsupported element refuses the whole list. The largest
    // unsigned number does not fit a signed 64-bit one, and the last value is one level deeper
    // than the deepest that round-trips above.
    const QVariant values[] = {
        QVariant(1.5),
        QVariant(QByteArray("raw")),
        QVariant(QVariantList{QVariant(2.5)}),
        QVariant(std::numeric_limits<qulonglong>::max()),
        nested(codec::kMaxDepth + 1),
    };
    for (const QVariant& v : values)
        EXPECT_FALSE(codec::encodeValue(v)) << v.typeName();
}

TEST(StandardMethodCodec, CallsAndEnvelopesRoundTrip) {
    const MethodCall call{QStringLiteral("openFile"), QStringLiteral("/tmp/ä.cvt")};
    const auto decodedCall = codec::decodeMethodCall(*codec::encodeMethodCall(call));
    ASSERT_TRUE(std::holds_alternative<MethodCall>(decodedCall));
    EXPECT_EQ(std::get<MethodCall>(decodedCall).method, call.method);
    EXPECT_EQ(std::get<MethodCall>(decodedCall).arguments, call.arguments);

    const auto success = codec::decodeEnvelope(*codec::encodeSuccess(QVariant(true)));
    ASSERT_TRUE(std::holds_alternative<MethodResult>(success));
    EXPECT_TRUE(std::get<MethodResult>(success).isSuccess());
    EXPECT_EQ(std::get<MethodResult>(success).value(), QVariant(true));

    for (const MethodError& error :
         {MethodError{QStringLiteral("busy"), QStringLiteral("Dialog offen"), QVariantList{qlonglong(3)}},
          MethodError{QStringLiteral("x"), QString(), QVariant()}}) {
        // Unlike encodeMethodCall and encodeSuccess, encodeError gives its bytes directly, with
        // nothing to dereference.
        const auto decoded = codec::decodeEnvelope(codec::encodeError(error));
        ASSERT_TRUE(std::holds_alternative<MethodResult>(decoded));
        EXPECT_EQ(std::get<MethodResult>(decoded).kind(), MethodResult::Kind::error);
        EXPECT_EQ(std::get<MethodResult>(decoded).error(), error);
    }
}

TEST(StandardMethodCodec, TruncatedOrMalformedBytesGiveAnErrorNeverAValue) {
    const QByteArray call = *codec::encodeMethodCall(
        {QStringLiteral("takePendingOpen"),
         QVariantMap{{QStringLiteral("a"), QVariantList{qlonglong(1), QStringLiteral("zwei")}}}});
    // Tries every proper prefix, from no bytes at all up to one byte short; the full length is
    // left out because it is valid.
    for (qsizetype cut = 0; cut < call.size(); ++cut) {
        EXPECT_TRUE(std::holds_alternative<QString>(codec::decodeMethodCall(call.first(cut)))) << cut;
    }
    const QByteArray envelope =
        codec::encodeError({QStringLiteral("code"), QStringLiteral("msg"), QVariant(true)});
    for (qsizetype cut = 0; cut < envelope.size(); ++cut) {
        EXPECT_TRUE(std::holds_alternative<QString>(codec::decodeEnvelope(envelope.first(cut)))) << cut;
    }

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // 100000 list headers of five bytes each, every one announcing a single element. A decoder
    // that recursed without a limit could run out of stack here.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep.append(bytes({5, 1, 0, 0, 0})); // a list in a list in ...
    // Lengths and counts are four bytes, lowest first: 2, 0, 0, 0 announces two bytes. In the map
    // case the key is a complete number (tag 3 and eight bytes) followed by a complete value (0),
    // so the type of the key is the only thing wrong.
    const Case cases[] = {
        {"unknown tag", bytes({9})},
        {"text with malformed UTF-8", bytes({4, 2, 0, 0, 0, 0xc3, 0x28})},
        {"text longer than the message", bytes({4, 0xff, 0xff, 0xff, 0xff, 'a'})},
        {"list count beyond the message", bytes({5, 0xff, 0xff, 0xff, 0x7f, 0})},
        {"map with a number key", bytes({6, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"bytes left over", bytes({0, 0})},
        {"nested beyond the limit", deep},
    };
    for (const Case& c : cases) {
        const auto decoded = codec::decodeValue(c.bytes);
        ASSERT_TRUE(std::holds_alternative<QString>(decoded)) << c.name;
        EXPECT_FALSE(std::get<QString>(decoded).isEmpty()) << c.name;
    }
    EXPECT_TRUE(std::holds_alternative<QString>(codec::decodeEnvelope(bytes({2, 0}))));
    // A complete number stands where the name belongs, followed by a complete argument, so the
    // bytes are not refused for being too short.
    EXPECT_TRUE(
        std::holds_alternative<QString>(codec::decodeMethodCall(bytes({3, 1, 0, 0, 0, 0, 0, 0, 0, 0}))))
        << "a method name must be text";
}
