// The host's streams: byte order, reads past the end, errors, seeking, files.

#include "filters/tests/support/testsupport.h"

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using test::Bytes;

TEST(StreamTest, ReadsIntegersInTheChosenByteOrder)
{
    // The same four bytes are read twice, first in little-endian and then in big-endian order.
    const Bytes data{0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04};
    QxMemoryStream stream(data.data(), data.size());
    // A new memory stream starts out little-endian.
    EXPECT_EQ(stream.GetNumberFormatInt(), QX_NUMBERFORMAT_INT_LITTLEENDIAN);
    uint32_t little = 0, big = 0;
    stream >> little;
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    stream >> big;
    EXPECT_EQ(little, 0x04030201u);
    EXPECT_EQ(big, 0x01020304u);
    EXPECT_EQ(stream.GetError(), QXERRCODE_NONE);
}

TEST(StreamTest, WritesBytesCharactersIntegersAndTextWithoutTerminator)
{
    QxMemoryStream stream;
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    // A char and a byte write one byte each, and the literal "xy" writes two bytes with no
    // terminator. Each integer uses the order set when it is written.
    stream << uint8_t{0xAB} << 'c' << uint32_t{0x11223344} << "xy";
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_LITTLEENDIAN);
    stream << uint32_t{0x11223344};
    EXPECT_EQ(stream.GetData(), (Bytes{0xAB, 'c', 0x11, 0x22, 0x33, 0x44, 'x', 'y', 0x44, 0x33, 0x22, 0x11}));
}

TEST(StreamTest, ReadsPastTheEndDeliverZeroAndSetAReadError)
{
    const Bytes data{7, 8, 9};
    QxMemoryStream stream(data.data(), data.size());
    uint32_t value = 0xFFFFFFFF;
    stream.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    stream >> value;
    // Only three bytes exist, so the fourth byte of the big-endian read is 0. The stream reports
    // both end of file and a read error.
    EXPECT_EQ(value, 0x07080900u);
    EXPECT_TRUE(stream.IsEof());
    EXPECT_EQ(stream.GetError(), QXERRCODE_IO_CANTREAD);

    uint8_t buffer[5] = {1, 1, 1, 1, 1};
    stream.Seek(1);
    // From offset 1 only two bytes remain. Read returns 2 and fills the rest of the buffer with 0,
    // overwriting the 1s.
    EXPECT_EQ(stream.Read(buffer, 5), 2u);
    EXPECT_EQ(Bytes(buffer, buffer + 5), (Bytes{8, 9, 0, 0, 0}));
    // Many reads at the end stay cheap and keep delivering 0.
    uint8_t byte = 1;
    // 100000 reads past the end must each give 0, so each read at the end has to stay cheap.
    for (int i = 0; i < 100000; ++i)
        stream >> byte;
    EXPECT_EQ(byte, 0);
}

TEST(StreamTest, AWarningCountsAsNoErrorAndTheFirstErrorWins)
{
    QxMemoryStream stream;
    // A code with QXERRCODE_WARNING_MASK is kept by GetErrorCode, but GetError reports no error
    // for it.
    stream.SetError(QXERRCODE_WARNING_MASK | 5);
    EXPECT_EQ(stream.GetError(), QXERRCODE_NONE);
    EXPECT_EQ(stream.GetErrorCode(), QXERRCODE_WARNING_MASK | 5);
    stream.SetError(QXERRCODE_IO_ABORT);
    EXPECT_EQ(stream.GetError(), QXERRCODE_IO_ABORT);
    // A real error is already set, so this later one is ignored and ABORT stays.
    stream.SetError(QXERRCODE_IO_CANTWRITE);
    EXPECT_EQ(stream.GetError(), QXERRCODE_IO_ABORT);
    // ResetError clears the warning and error codes alike.
    stream.ResetError();
    EXPECT_EQ(stream.GetErrorCode(), QXERRCODE_NONE);
}

TEST(StreamTest, SeeksBackToPatchAndForwardPastTheEnd)
{
    QxMemoryStream stream;
    stream << "abcdef";
    EXPECT_EQ(stream.Tell(), 6u);
    // Seeking back to offset 2 and writing overwrites one byte in place and advances the position
    // to 3.
    stream.Seek(2);
    stream << 'X';
    EXPECT_EQ(stream.Tell(), 3u);
    // Seeking to 8 in a 6-byte stream, then writing, fills offsets 6 and 7 with zeros.
    stream.Seek(8);
    stream << 'Z';
    EXPECT_EQ(stream.GetData(), (Bytes{'a', 'b', 'X', 'd', 'e', 'f', 0, 0, 'Z'}));
    // Seeking to the end returns the new size, 9.
    EXPECT_EQ(stream.Seek(QX_STREAM_SEEK_TO_END), 9u);
    stream.Seek(1);
    uint8_t byte = 0;
    stream >> byte;
    EXPECT_EQ(byte, 'b');
    stream << 'Q'; // writing after reading continues where the reader stands
    EXPECT_EQ(stream.GetData()[2], 'Q');
}

TEST(StreamTest, ABorrowedBufferIsReadOnly)
{
    const Bytes data{1, 2};
    QxMemoryStream stream(data.data(), data.size());
    // The stream borrows a const buffer, so the write fails and shows up only at Flush, and the
    // caller's bytes stay unchanged.
    stream << uint8_t{9};
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(stream.GetError(), QXERRCODE_IO_CANTWRITE);
    EXPECT_EQ(data[0], 1);
}

TEST(StreamTest, FileStreamsWriteSeekAndReadLargeData)
{
    test::TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = dir.FilePath("data.bin");
    Bytes expected;
    {
        QxFileStream out(path, QxFileStream::Mode::Write);
        ASSERT_TRUE(out.IsOpen());
        out.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
        // 100000 integers of four bytes each make 400000 bytes.
        for (uint32_t i = 0; i < 100000; ++i)
            out << i; // crosses many buffer fills
        // Offset 4 is integer 1, so the reader below expects 0xDEADBEEF at index 1 and i
        // everywhere else.
        out.Seek(4);
        out << uint32_t{0xDEADBEEF};
        EXPECT_EQ(out.Seek(QX_STREAM_SEEK_TO_END), 400000u);
        EXPECT_TRUE(out.Close());
    }
    QxFileStream in(path, QxFileStream::Mode::Read);
    ASSERT_TRUE(in.IsOpen());
    in.SetNumberFormatInt(QX_NUMBERFORMAT_INT_BIGENDIAN);
    uint32_t value = 0;
    bool allMatch = true;
    for (uint32_t i = 0; i < 100000; ++i) {
        in >> value;
        allMatch &= value == (i == 1 ? 0xDEADBEEF : i);
    }
    EXPECT_TRUE(allMatch);
    EXPECT_EQ(in.GetError(), QXERRCODE_NONE);
    // Only two bytes remain at offset 399998, so the four-byte read runs past the end.
    in.Seek(399998);
    in >> value;
    EXPECT_TRUE(in.IsEof());

    QxFileStream missing(dir.FilePath("missing"), QxFileStream::Mode::Read);
    EXPECT_FALSE(missing.IsOpen());
    // A file that fails to open keeps the errno from the open call and also sets a stream error.
    EXPECT_EQ(missing.GetOpenErrno(), ENOENT);
    EXPECT_NE(missing.GetError(), QXERRCODE_NONE);
}

// Reads and seeks in a file of several MiB across the buffer's refills (or the
// mapped windows), the end, a file that shrinks while it is read, and reads
// after Close.
class FileReadTest : public ::testing::TestWithParam<bool> {
protected:
    // Switches the stream to mapped reads when the test runs with the true parameter. It is called
    // right after opening, before any read.
    void Prepare(QxFileStream &stream) const
    {
        if (GetParam())
            stream.UseMappedReads();
    }
};

// Runs every FileReadTest once with buffered reads (false) and once with mapped reads (true).
INSTANTIATE_TEST_SUITE_P(BufferedAndMapped, FileReadTest, ::testing::Bool());

TEST_P(FileReadTest, SeeksAcrossRefillsAndFollowsAShrinkingFile)
{
    test::TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const std::string path = dir.FilePath("big.bin");
    // A little over 5 MiB, so the reads and seeks cross several 2 MiB boundaries.
    constexpr size_t kSize = (size_t{5} << 20) + 123;
    Bytes data(kSize);
    for (size_t i = 0; i < kSize; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    test::WriteFile(path, data);

    QxFileStream in(path, QxFileStream::Mode::Read);
    ASSERT_TRUE(in.IsOpen());
    Prepare(in);
    uint8_t first = 0;
    in >> first;
    EXPECT_EQ(first, data[0]);
    Bytes piece(3000001);
    EXPECT_EQ(in.Read(piece.data(), piece.size()), piece.size());
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), data.begin() + 1));
    const uint64_t border = uint64_t{2} << 20;
    in.SetNumberFormatInt(QX_NUMBERFORMAT_INT_LITTLEENDIAN);
    // The seeks land two bytes before the 2 MiB mark (the value spans it), one byte before 4 MiB,
    // back near the start and just past 2 MiB.
    for (uint64_t at : {border - 2, border * 2 - 1, uint64_t{5}, border + 7}) {
        EXPECT_EQ(in.Seek(at), at);
        uint32_t value = 0;
        in >> value;
        EXPECT_EQ(value,
                  uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16
                      | uint32_t{data[at + 3]} << 24)
            << at;
        EXPECT_EQ(in.Tell(), at + 4);
    }
    in.Seek(kSize - 3);
    uint8_t tail[4] = {9, 9, 9, 9};
    // Only three bytes remain, so Read returns 3 and zeroes the fourth byte.
    EXPECT_EQ(in.Read(tail, 4), 3u);
    EXPECT_EQ(Bytes(tail, tail + 4), (Bytes{data[kSize - 3], data[kSize - 2], data[kSize - 1], 0}));
    EXPECT_TRUE(in.IsEof());
    in.Close(); // false: the read past the end is still pending
    uint8_t afterClose = 1;
    in >> afterClose;
    // A read after Close gives 0.
    EXPECT_EQ(afterClose, 0);

    QxFileStream shrinking(path, QxFileStream::Mode::Read);
    Prepare(shrinking);
    shrinking >> first; // the first piece is buffered
    // The file is cut to 2 MiB + 1000 bytes after the stream has already read its first byte.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(border + 1000)), 0);
    Bytes rest(kSize);
    // After that first byte, only 2 MiB + 999 bytes remain, so the stream must not return bytes
    // past the file's new end.
    EXPECT_EQ(shrinking.Read(rest.data(), rest.size()), border + 999);
    EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(border + 999), data.begin() + 1));
    EXPECT_TRUE(shrinking.IsEof());
}

struct CheckedCase {
    uint64_t a, b;
    bool mulFits, addFits, subFits;
};

TEST(CheckedArithmeticTest, RefusesEveryOverflow)
{
    // Each row gives a, b and whether a × b, a + b and a − b fit in 64 bits. For example, 2^32 ×
    // 2^32 = 2^64 overflows, and 2^31 − 2^32 would go below zero.
    const CheckedCase cases[] = {
        {0, UINT64_MAX, true, true, false},
        {UINT64_MAX, 1, true, false, true},
        {uint64_t{1} << 32, uint64_t{1} << 32, false, true, true},
        {uint64_t{1} << 31, uint64_t{1} << 32, true, true, false},
        {5, 5, true, true, true},
    };
    for (const CheckedCase &c : cases) {
        uint64_t r = 0;
        EXPECT_EQ(qxhost::CheckedMul(c.a, c.b, r), c.mulFits) << c.a << " * " << c.b;
        EXPECT_EQ(qxhost::CheckedAdd(c.a, c.b, r), c.addFits) << c.a << " + " << c.b;
        EXPECT_EQ(qxhost::CheckedSub(c.a, c.b, r), c.subFits) << c.a << " - " << c.b;
    }
    uint32_t r32 = 0;
    // 65536 × 65536 = 2^32, one more than uint32_t can hold.
    EXPECT_FALSE(qxhost::CheckedMul<uint32_t>(65536, 65536, r32));
    uint64_t r = 0;
    // (2^32 − 1)^2 is just under 2^64, so it fits alone but overflows when multiplied by 3.
    EXPECT_FALSE(qxhost::CheckedMul3(0xFFFFFFFF, 0xFFFFFFFF, 3, r));
    EXPECT_TRUE(qxhost::CheckedMul3(0xFFFFFFFF, 0xFFFFFFFF, 1, r));
    EXPECT_TRUE(qxhost::CheckedMul3(0xFFFFFFFF, 0xFFFF, 3, r));
    EXPECT_EQ(r, 0xFFFFFFFFull * 0xFFFF * 3);
}

TEST(HostTextTest, ByteStringComparesAndFormatsNumbers)
{
    const ByteString text("PCD_IPI and more");
    // A length of 7 compares only the first seven characters. The full compare fails because the
    // text goes on.
    EXPECT_EQ(text.CompareTo("PCD_IPI", 7), COMPARE_EQUAL);
    EXPECT_NE(text.CompareTo("PCD_IPI"), COMPARE_EQUAL);
    // 'I' sorts before 'X', so the text compares as less than the argument.
    EXPECT_EQ(text.CompareTo("PCD_IPX", 7), COMPARE_LESS);
    EXPECT_EQ(ByteString("abc").CompareTo("abc"), COMPARE_EQUAL);
    const std::pair<int32_t, const char *> numbers[]
        = {{0, "0"}, {7, "7"}, {-42, "-42"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto &[value, digits] : numbers)
        EXPECT_STREQ(ByteString::CreateFromInt32(value, 10).GetBuffer(), digits);
}

TEST(HostTextTest, FilterConfigItemGivesTheStoredValueOrTheDefault)
{
    FilterConfigItem item;
    // A new item holds nothing yet, so the default 2 comes back. Once written, the stored -1 is
    // returned. A key that was never written still gives its own default.
    EXPECT_EQ(item.ReadInt32(String("Resolution"), 2), 2);
    item.WriteInt32(OUString("Resolution"), -1);
    EXPECT_EQ(item.ReadInt32(String("Resolution"), 2), -1);
    EXPECT_EQ(item.ReadInt32(String("Other"), 9), 9);
}

TEST(HostMemoryTest, BlocksAreCappedAndZeroFilledOnRequest)
{
    // A zero-byte request and a request one byte above the bitmap cap both return nullptr.
    EXPECT_EQ(QxMemAlloc(0, 1), nullptr);
    EXPECT_EQ(QxMemAlloc(qxhost::GetBitmapByteCap() + 1, 1), nullptr);
    auto *block = static_cast<uint8_t *>(QxMemAlloc(4096, QXMEM_FLAG_ZERO));
    ASSERT_NE(block, nullptr);
    bool zero = true;
    for (int i = 0; i < 4096; ++i)
        zero &= block[i] == 0;
    EXPECT_TRUE(zero);
    QxMemFree(block);
    // Freeing nullptr is called to check that it is accepted.
    QxMemFree(nullptr);
}

} // namespace
