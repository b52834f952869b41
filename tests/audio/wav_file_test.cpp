/*
 * Pins the 44-byte header that wavFromPcm puts before the samples, first byte for byte and then
 * through its two length fields.
 */
#include "audio/wav_file.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace cv;

TEST(WavFromPcm, HeaderBytesFieldByField) {
    const QByteArray pcm("\x01\x02\x03\x04\xff\x7f", 6);
    const QByteArray wav = wavFromPcm(pcm);
    ASSERT_EQ(wav.size(), 44 + 6);
    // The whole header, byte for byte: data length 6, RIFF size 42.
    const QByteArray expected(
        "RIFF\x2a\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0data\x06\0\0\0",
        44);
    EXPECT_EQ(wav.left(44).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(wav.mid(44), pcm);
}

TEST(WavFromPcm, SizeFieldsFollowTheDataLength) {
    for (const int bytes : {0, 2, 1024, 882688}) {
        const QByteArray wav = wavFromPcm(QByteArray(bytes, '\x11'));
        const auto riff = qFromLittleEndian<quint32>(wav.constData() + 4);
        const auto data = qFromLittleEndian<quint32>(wav.constData() + 40);
        EXPECT_EQ(data, quint32(bytes));
        // The RIFF size leaves out the first 8 bytes of the file: 44 - 8 = 36 header bytes plus
        // the data, so 882,688 data bytes give 882,724.
        EXPECT_EQ(riff, quint32(bytes) + 36);
        EXPECT_EQ(wav.size(), 44 + bytes);
    }
}
