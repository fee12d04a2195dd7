/*
 * Tests decodeLegacyText, which reads bytes as UTF-8 when they are valid and as Windows-1251
 * otherwise and drops a UTF-8 byte-order mark. It also checks the strictness of isValidUtf8, and
 * compares the legacytext Windows-1251 tables both ways against iconv.
 */
#include "base/legacytext.h"
#include "base/textcodec.h"

#include <gtest/gtest.h>
#include <iconv.h>

using namespace orva3;

TEST(TextCodec, Utf8IsReadAsUtf8AndLegacyBytesAsWindows1251)
{
    // These bytes are valid UTF-8, so they decode as UTF-8 rather than through the code page.
    EXPECT_EQ(decodeLegacyText(QByteArray("\xD0\x9F\xD1\x80\xD0\xB8")), QStringLiteral("При"));
    // "Привет" in Windows-1251.
    EXPECT_EQ(decodeLegacyText(QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")), QStringLiteral("Привет"));
    // The leading byte-order mark is dropped and only the following text remains.
    EXPECT_EQ(decodeLegacyText(QByteArray("\xEF\xBB\xBF"
                                          "abc")),
              QStringLiteral("abc"));
    // ё, Ё and the euro sign live in the upper half outside the alphabet block.
    EXPECT_EQ(decodeWindows1251(QByteArray("\xB8\xA8\x88")), QStringLiteral("ёЁ€"));
}

TEST(TextCodec, Utf8Validation)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xC3", false},             // truncated
        {"\xC0\xAF", false},         // overlong '/'
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xF0\x9F\x8E\xB5", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();
}

// The code page both ways, checked against the C library's own Windows-1251 table.
TEST(LegacyText, Windows1251MatchesIconvBothWays)
{
    // iconv converts one byte at a time into one UTF-32LE code point in expected. A byte iconv
    // rejects must map to U+FFFD, and every defined byte must match iconv and convert back to the
    // same byte.
    iconv_t cd = iconv_open("UTF-32LE", "CP1251");
    ASSERT_NE(cd, iconv_t(-1));
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char32_t expected = 0;
        char *inp = &in, *outp = reinterpret_cast<char *>(&expected);
        size_t inLeft = 1, outLeft = sizeof expected;
        // iconv returns size_t(-1) when the byte has no mapping.
        const bool defined = iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1);
        const char16_t got = legacytext::cp1251ToUnicode(static_cast<unsigned char>(b));
        if (!defined) {
            EXPECT_EQ(got, u'\uFFFD') << b;
            continue;
        }
        EXPECT_EQ(char32_t(got), expected) << b;
        EXPECT_EQ(legacytext::unicodeToCp1251(expected), b) << b;
    }
    iconv_close(cd);
    // -1 means the code point has no Windows-1251 byte, and U+FFFD itself is not encodable.
    EXPECT_EQ(legacytext::unicodeToCp1251(0xFFFD), -1);
    EXPECT_EQ(legacytext::unicodeToCp1251(U'é'), -1);
}
