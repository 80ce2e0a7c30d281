/*
 * Compares each tiled::text function with the Qt call it matches, for integer, unsigned,
 * hexadecimal and colour parsing, path cleaning and joining, JSON number text, and UTF-16 measures
 * of UTF-8 strings. Each test starts from a table of edge cases and adds thousands of random
 * strings from randomText. It then requires that the tiled::text result and the Qt result agree on
 * whether the input is accepted and on the value. Fixed seeds give every run the same inputs, so a
 * failure repeats.
 */
#include "tiled/filetext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// The reader's rules for the text of a file were Qt's string conversions;
// they are checked here against Qt itself, over tables of edge cases and
// many random strings, so that maps read and messages read as they did.

namespace {

namespace text = tiled::text;

// Joins between zero and most pieces, each drawn by index, so repeats and an empty result both
// occur. With most 6 and a draw of 13, the count is 13 % 7 = 6. pieces must not be empty, since
// the modulo would then divide by zero.
std::string randomText(std::mt19937 &random, const std::vector<std::string> &pieces, int most)
{
    std::string out;
    const int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
    for (int i = 0; i < count; ++i)
        out += pieces[random() % pieces.size()];
    return out;
}

// ASSERT_EQ on acceptance ends the test at the first input the two sides disagree on. Values are
// compared only when both sides accept.
TEST(FileText, NumbersAreReadAsQtReadThem)
{
    // Covers blanks and controls around digits, signs, leading zeros, decimal and exponent forms,
    // a 0x prefix and the empty string. It also covers the int and uint limits and one past each.
    // Every string goes through all three parsers.
    std::vector<std::string> texts = {"5",
                                      " 5",
                                      "5 ",
                                      "+5",
                                      "-0",
                                      "05",
                                      "5.0",
                                      "0x5",
                                      "",
                                      " ",
                                      "-1",
                                      "1e3",
                                      "\t7\n",
                                      "+-5",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "4294967295",
                                      "4294967296",
                                      "\v5\f",
                                      "\xc2\xa0"
                                      "5",
                                      "00000000000000000000001"};
    std::mt19937 random(11);
    // The whole uint maximum is one piece, so random joins often pass 32 bits.
    const std::vector<std::string> pieces = {"0", "1", "9", "+", "-", " ", "\t", "x", "f", "A", "\n", "4294967295"};
    for (int i = 0; i < 20000; ++i)
        texts.push_back(randomText(random, pieces, 6));
    for (const std::string &t : texts) {
        const QString q = QString::fromStdString(t);
        bool ok = false;
        // toInt gives 0 and sets ok to false on failure, which is why the value check is gated on
        // ok.
        const int asInt = q.toInt(&ok);
        const std::optional<int> parsedInt = text::parseInt(t);
        ASSERT_EQ(parsedInt.has_value(), ok) << '"' << t << '"';
        if (ok) {
            EXPECT_EQ(*parsedInt, asInt) << t;
        }
        const uint asUInt = q.toUInt(&ok);
        const std::optional<std::uint32_t> parsedUInt = text::parseUInt(t);
        ASSERT_EQ(parsedUInt.has_value(), ok) << '"' << t << '"';
        if (ok) {
            EXPECT_EQ(*parsedUInt, asUInt) << t;
        }
        const uint asHex = q.toUInt(&ok, 16);
        const std::optional<std::uint32_t> parsedHex = text::parseHex(t);
        ASSERT_EQ(parsedHex.has_value(), ok) << '"' << t << '"';
        if (ok) {
            EXPECT_EQ(*parsedHex, asHex) << t;
        }
    }
}

// The expected colour is computed the way the comment below describes. For "#80ff00ff", the
// leading byte is masked away: 0x80ff00ff & 0xFFFFFF = 0xff00ff.
TEST(FileText, ColoursAreReadAsBefore)
{
    // The '#' goes, then six or eight hexadecimal digits (in Qt's reading
    // of them) give 0xRRGGBB.
    std::vector<std::string> texts = {"ff00ff",  "#ff00ff", "#80ff00ff", "FF00FF", "+fff00", " ff00f", "0xff00",
                                      "#0xffff", "-fff00",  "fff00 ",    "ff00f",  "#",      "",       "ff00ff00ff"};
    std::mt19937 random(12);
    const std::vector<std::string> pieces = {"#", "f", "0", "A", "x", " ", "+", "g", "9"};
    for (int i = 0; i < 20000; ++i)
        texts.push_back(randomText(random, pieces, 9));
    for (const std::string &t : texts) {
        QString q = QString::fromStdString(t);
        // Only one leading '#' is removed, so "##ff00f" keeps a '#' and must be refused.
        if (q.startsWith(QLatin1Char('#')))
            q.remove(0, 1);
        // The length test runs before toUInt, so "ff00f" fails at five characters even where base
        // 16 would read it.
        bool ok = q.size() == 6 || q.size() == 8;
        const uint value = ok ? q.toUInt(&ok, 16) : 0;
        const std::optional<std::uint32_t> colour = text::parseColour(t);
        ASSERT_EQ(colour.has_value(), ok) << '"' << t << '"';
        if (ok) {
            EXPECT_EQ(*colour, value & 0xFFFFFFu) << t;
        }
    }
}

TEST(FileText, PathsAreCleanedAndResolvedAsQtDidIt)
{
    // Leading "..", roots, doubled and trailing slashes, "...", and a backslash, which is kept as
    // an ordinary character.
    std::vector<std::string> paths
        = {"/..", "/../a", "a/..",  "a/../..", "../a/..", "//a",   "a/", "/",        ".",
           "./",  "",      "a/./b", "./../a",  "/./a",    "a/../", "..", "a/.../..", "a\\b/../c"};
    std::mt19937 random(13);
    const std::vector<std::string> pieces = {"/", "a", "b", ".", "..", "/", "...", "c.png"};
    for (int i = 0; i < 20000; ++i)
        paths.push_back(randomText(random, pieces, 8));
    for (const std::string &path : paths)
        EXPECT_EQ(text::cleanPath(path), QDir::cleanPath(QString::fromStdString(path)).toStdString()) << path;

    for (int i = 0; i < 20000; ++i) {
        const std::string file = randomText(random, pieces, 6);
        const std::string relative = randomText(random, pieces, 6);
        const QString qFile = QString::fromStdString(file);
        const QString qRelative = QString::fromStdString(relative);
        // An empty or absolute relative path, or an empty file, leaves only the cleaned relative
        // path. Otherwise the relative path is joined to the file's folder and cleaned. With file
        // "a/b" and relative "../c", the folder is "a", the join is "a/../c", and the result is
        // "c".
        const QString expected = qRelative.isEmpty() || QDir::isAbsolutePath(qRelative) || qFile.isEmpty()
            ? QDir::cleanPath(qRelative)
            : QDir::cleanPath(QFileInfo(qFile).dir().filePath(qRelative));
        EXPECT_EQ(text::resolveAgainst(file, relative), expected.toStdString()) << file << " + " << relative;
    }
}

TEST(FileText, JsonNumbersBecomeTheTextTheyAlwaysWere)
{
    // Whole numbers within 64 bits in decimal, others in the shorter of
    // their plain and exponent forms, as Qt's JSON values gave them.
    std::vector<double> values = {0,
                                  -0.0,
                                  3,
                                  2.5,
                                  1e20,
                                  1.5e-7,
                                  -0.0001,
                                  0.000123,
                                  1e17,
                                  1e19,
                                  1.5e19,
                                  1e21,
                                  1e300,
                                  5e-324,
                                  1e-4,
                                  1e-5,
                                  0.1,
                                  1234.5678,
                                  -1e20,
                                  9.2e18,
                                  9223372036854775808.0,
                                  -9223372036854775808.0,
                                  18446744073709551615.0,
                                  1.7976931348623157e308,
                                  123456789012.5,
                                  1.25e20,
                                  1.2345678901234568e22};
    // Magnitudes run from about 1e-30 to 1e31. Every third value is rounded, so both whole and
    // fractional numbers are tested.
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        values.push_back(i % 3 == 0 ? std::round(value) : value);
    }
    for (const double value : values) {
        char literal[64];
        // %.17g round-trips any double, so Qt parses the same value that strtod reads from literal
        // + 1, just past the '['. The brackets form a JSON array, which fromJson takes as a
        // document.
        std::snprintf(literal, sizeof literal, "[%.17g]", value);
        const QJsonDocument document = QJsonDocument::fromJson(literal);
        ASSERT_TRUE(document.isArray()) << literal;
        const QString expected = document.array().at(0).toVariant().toString();
        EXPECT_EQ(text::numberText(std::strtod(literal + 1, nullptr)), expected.toStdString()) << literal;
    }
}

TEST(FileText, TextIsQuotedAndOrderedByItsUtf16Units)
{
    std::mt19937 random(15);
    // The pieces mix ASCII with multi-byte UTF-8 sequences, so byte counts, UTF-16 counts and
    // orderings differ.
    const std::vector<std::string> pieces
        = {"a", "Z", "\xc3\xa9", "\xe2\x82\xac", "\xef\xbc\xa1", "\xf0\x9f\x98\x80", "\xee\x80\x80", " ", "0"};
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back(randomText(random, pieces, 24));
    for (const std::string &t : texts) {
        const QString q = QString::fromStdString(t);
        // left(20) counts UTF-16 units, so the cut can fall inside a multi-byte character.
        EXPECT_EQ(text::leftUtf16(t, 20), q.left(20).toUtf8().toStdString()) << t;
        EXPECT_EQ(text::utf16Length(t), static_cast<std::size_t>(q.size())) << t;
        EXPECT_EQ(text::utf8ToLatin1(t), q.toLatin1().toStdString()) << t;
    }
    // Each neighbouring pair is checked in both orders. Equal strings must give false both ways,
    // and unequal ones true exactly one way.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        const QString a = QString::fromStdString(texts[i]);
        const QString b = QString::fromStdString(texts[i + 1]);
        EXPECT_EQ(text::utf16Less(texts[i], texts[i + 1]), a < b) << texts[i] << " / " << texts[i + 1];
        EXPECT_EQ(text::utf16Less(texts[i + 1], texts[i]), b < a) << texts[i + 1] << " / " << texts[i];
    }
    std::string everyByte;
    // Bytes 1 to 255, once each.
    for (int c = 1; c < 256; ++c)
        everyByte += static_cast<char>(c);
    EXPECT_EQ(text::latin1ToUtf8(everyByte), QString::fromLatin1(everyByte).toUtf8().toStdString());
}

} // namespace
