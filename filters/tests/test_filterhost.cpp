// filterhost as a process: commands, options, exit statuses, messages and
// atomic output.

#include "filters/tests/support/qttestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using test::Bytes;
using test::RasHeader;

class FilterHostTest : public ::testing::Test {
protected:
    // Stopping here when the temporary directory could not be made keeps every later Path call
    // from naming a file in a directory that does not exist.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    // Runs the built program as a child process and returns its exit status with stdout and stderr
    // kept apart.
    static test::RunResult Host(const QStringList &arguments)
    {
        // "--no-progress" goes ahead of the test's own arguments, so stderr holds only the
        // messages the tests compare, with no progress bar mixed in; options placed first are also
        // accepted by the command line, as the usage cases show.
        return test::Run(FILTERHOST_EXE, QStringList{"--no-progress"} + arguments);
    }
    // A 5 x 3 24-bit RAS file with distinct pixels.
    QString SmallRas(const QString &name)
    {
        // The header fields are width, height, depth, type, map type and map length; the failure
        // cases below show the fourth as the type and the sixth as the map length.
        Bytes file = RasHeader(5, 3, 24, 1, 0, 0);
        // Each row has 5 pixels of 3 bytes, which is 15 bytes, so one padding byte makes the row
        // 16 bytes, an even length.
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x)
                file.insert(file.end(), {uint8_t(x * 40), uint8_t(y * 80), uint8_t(x + y)});
            file.push_back(0);
        }
        test::WriteFile(Path(name), file);
        return Path(name);
    }
    static test::Rgb SmallRasPixels()
    {
        // The expected triples are the file's bytes in reverse order, so this matches only if the
        // reader takes the stored order as blue, green, red. For example, pixel x=4, y=2 is stored
        // as 160,160,6 and expected as 6,160,160; the padding byte has no counterpart here.
        test::Rgb rgb{5, 3, {}};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                rgb.pixels.insert(rgb.pixels.end(), {uint8_t(x + y), uint8_t(y * 80), uint8_t(x * 40)});
        return rgb;
    }

    // The directory is created per test and removed with the fixture, so each test starts with an
    // empty directory.
    QTemporaryDir m_dir;
};

TEST_F(FilterHostTest, InfoShowsTheVersionRecordAndDescription)
{
    const test::RunResult r = Host({"info", "raswrite"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.contains("update: 641"));
    EXPECT_TRUE(out.contains("minor: z"));
    EXPECT_TRUE(out.contains("build: 7663"));
    EXPECT_TRUE(out.contains("platform: unxlngi4.pro"));
    EXPECT_TRUE(out.contains("conversion: GraphicExport"));
    EXPECT_TRUE(out.contains("<language> c++\t</language>"));
    // The description is the last thing printed, followed by one blank line.
    EXPECT_TRUE(out.endsWith("</module-description>\n\n"));
}

TEST_F(FilterHostTest, ImportWritesPpmPngAndBmpWithThePixels)
{
    const QString ras = SmallRas("in.ras");
    // The same input is written three times; the output type comes only from the extension of the
    // output name.
    for (const char *name : {"out.ppm", "out.png", "out.bmp"}) {
        const test::RunResult r = Host({"import", "rasread", ras, Path(name)});
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        // Each output is read back with Qt and compared pixel by pixel, not byte by byte.
        EXPECT_EQ(test::RgbOf(QImage(Path(name))), SmallRasPixels()) << name;
    }
    const Bytes ppm = test::ReadFile(Path("out.ppm"));
    // The PPM header takes 11 bytes.
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + 11), "P6\n5 3\n255\n");
    // The pixels take 5 x 3 x 3 = 45 bytes, because PPM rows have no padding.
    EXPECT_EQ(ppm.size(), 11u + 45u);
}

// A palette picture of more than a megabyte of PPM pixels, written in pieces.
TEST_F(FilterHostTest, APalettePictureBecomesPpmColoursByteForByte)
{
    // The width of 1001 is odd, so every row of index bytes needs a padding byte. The PPM pixels
    // come to 1001 x 400 x 3 = 1,201,200 bytes.
    constexpr uint32_t kWidth = 1001, kHeight = 400;
    const Bytes palette[3] = {{10, 200, 30}, {250, 0, 7}, {1, 2, 3}};
    // Depth 8 with a colour map of length 9 gives three entries of three bytes each.
    Bytes ras = RasHeader(kWidth, kHeight, 8, 1, 1, 9);
    // The map is stored plane by plane: all the reds, then all the greens, then all the blues.
    // That gives the bytes 10,250,1, then 200,0,2, then 30,7,3.
    for (int plane = 0; plane < 3; ++plane)
        for (const Bytes &colour : palette)
            ras.push_back(colour[plane]);
    std::string expected = "P6\n1001 400\n255\n";
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // The index cycles across a row. For example, x=1, y=0 gives 7 % 3 = 1, so the
            // expected colour is 250,0,7.
            const uint8_t index = static_cast<uint8_t>((x * 7 + y) % 3);
            ras.push_back(index);
            expected.append(palette[index].begin(), palette[index].end());
        }
        ras.push_back(0); // rows are padded to an even length
    }
    test::WriteFile(Path("pal.ras"), ras);
    const test::RunResult r = Host({"import", "rasread", Path("pal.ras"), Path("pal.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A plain equality check is used rather than EXPECT_EQ, so a failure does not print over a
    // megabyte of bytes.
    EXPECT_TRUE(test::ReadFile(Path("pal.ppm")) == Bytes(expected.begin(), expected.end()));
}

TEST_F(FilterHostTest, ConvertPicksThePluginsByExtension)
{
    const QString ras = SmallRas("a.ras");
    // No plug-in is named here; the plug-ins are chosen from the extensions, as the test name
    // says.
    test::RunResult r = Host({"convert", ras, Path("b.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = Host({"convert", Path("b.png"), Path("c.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Bytes c = test::ReadFile(Path("c.ras"));
    ASSERT_GE(c.size(), 32u);
    // The type is a big-endian 32-bit field at bytes 20 to 23, so byte 23 holds its value.
    EXPECT_EQ(c[23], 2); // run-length type: written by raswrite
    r = Host({"convert", Path("c.ras"), Path("d.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // After the trip from RAS to PNG, back to run-length RAS and then to PPM, the pixels must
    // still be the original ones.
    EXPECT_EQ(test::RgbOf(QImage(Path("d.ppm"))), SmallRasPixels());
}

TEST_F(FilterHostTest, ExportKeepsPaletteOrderAndOneBitDepth)
{
    // The pixels hold the indexes 2, 1, 0, the reverse of the table order, so a writer that sorted
    // or rebuilt the palette would fail one of the checks below.
    QImage indexed(3, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)});
    for (int x = 0; x < 3; ++x)
        indexed.setPixel(x, 0, 2 - x);
    ASSERT_TRUE(indexed.save(Path("indexed.bmp")));
    test::RunResult r = Host({"export", "raswrite", Path("indexed.bmp"), Path("indexed.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Bytes ras = test::ReadFile(Path("indexed.ras"));
    ASSERT_GE(ras.size(), 32u + 9u);
    // Byte 15 is the low byte of the big-endian depth field.
    EXPECT_EQ(ras[15], 8); // depth
    EXPECT_EQ(ras[31], 9); // three entries
    // The map bytes are the reds 200,0,0, then the greens 0,200,0, then the blues 0,0,200, which
    // is the colour table in its original order, plane by plane.
    EXPECT_EQ(Bytes(ras.begin() + 32, ras.begin() + 41), (Bytes{200, 0, 0, 0, 200, 0, 0, 0, 200}));

    // A 1-bit picture must stay at depth 1 instead of being widened to 8 bits.
    QImage mono(10, 2, QImage::Format_Mono);
    mono.fill(0);
    mono.setPixel(9, 1, 1);
    ASSERT_TRUE(mono.save(Path("mono.png")));
    r = Host({"export", "raswrite", Path("mono.png"), Path("mono.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Bytes monoRas = test::ReadFile(Path("mono.ras"));
    ASSERT_GE(monoRas.size(), 32u);
    EXPECT_EQ(monoRas[15], 1);
}

// One refused input: the base name of its file, the file's bytes, and the text its error line must
// contain.
struct FailureCase {
    const char *name;
    Bytes file;
    const char *message;
};

TEST_F(FilterHostTest, RefusedFilesExitWithOneAndAClearLineAndNoOutput)
{
    // The "short" case is only six bytes, well short of the 32-byte header the other checks
    // assume. The "huge" case has a width and height of 16,777,215 each.
    const FailureCase cases[] = {
        {"not-ras", {'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0}, "not a RAS file"},
        {"depth16", RasHeader(4, 4, 16, 1, 0, 0), "unsupported depth 16"},
        {"huge", RasHeader(0xFFFFFF, 0xFFFFFF, 24, 1, 0, 0), "picture too large"},
        {"badmap", RasHeader(4, 4, 8, 1, 1, 770), "bad colour map length 770"},
        {"type9", RasHeader(4, 4, 8, 9, 0, 0), "unknown type 9"},
        {"zero", RasHeader(0, 4, 8, 1, 0, 0), "zero width or height"},
        {"short", {0x59, 0xA6, 0x6A, 0x95, 0, 0}, "truncated header"},
    };
    for (const FailureCase &c : cases) {
        const QString in = Path(QString(c.name) + ".ras");
        const QString out = Path(QString(c.name) + ".png");
        test::WriteFile(in, c.file);
        const test::RunResult r = Host({"import", "rasread", in, out});
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // The error line names the input path, followed by a colon and a space.
        EXPECT_TRUE(r.err.startsWith(QString("filterhost: %1: ").arg(in).toUtf8())) << r.err.toStdString();
        // Exactly one newline means the refusal is a single line.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
        // The output must not exist at all, not even as an empty or partial file.
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
    // Only the seven input files remain, so no temporary file from the writer is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), int(std::size(cases))); // no leftovers
}

TEST_F(FilterHostTest, AFailedConversionLeavesAnExistingOutputAlone)
{
    // A depth of 16 is refused, as the failure cases above show. The existing output must
    // therefore survive untouched.
    test::WriteFile(Path("bad.ras"), RasHeader(4, 4, 16, 1, 0, 0));
    test::WriteFile(Path("keep.ppm"), {'o', 'l', 'd'});
    const test::RunResult r = Host({"convert", Path("bad.ras"), Path("keep.ppm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(test::ReadFile(Path("keep.ppm")), (Bytes{'o', 'l', 'd'}));
}

TEST_F(FilterHostTest, FileProblemsExitWithOne)
{
    const QString ras = SmallRas("ok.ras");
    test::RunResult r = Host({"import", "rasread", Path("missing.ras"), Path("x.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("missing.ras: cannot open")) << r.err.toStdString();
    // Here the input is fine; the failure is the missing parent directory of the output.
    r = Host({"import", "rasread", ras, Path("no/such/dir/x.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cannot write")) << r.err.toStdString();
    r = Host({"export", "raswrite", Path("missing.png"), Path("x.ras")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("missing.png: cannot open")) << r.err.toStdString();
    test::WriteFile(Path("garbage.png"), {1, 2, 3});
    r = Host({"convert", Path("garbage.png"), Path("x.ras")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("garbage.png: cannot read the picture")) << r.err.toStdString();
    // The header promises 4 x 4 x 3 = 48 pixel bytes, but only 20 follow.
    const std::string cut = "P6\n4 4\n255\n" + std::string(20, 'x');
    test::WriteFile(Path("cut.ppm"), Bytes(cut.begin(), cut.end()));
    r = Host({"export", "raswrite", Path("cut.ppm"), Path("x.ras")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("cut.ppm is cut short")) << r.err.toStdString();
    // The comment line must be skipped while reading the header. The size is refused from the
    // header alone, since the file holds no pixels that could make it "cut short".
    const std::string huge = "P6\n# a comment\n70000 70000\n255\n";
    test::WriteFile(Path("huge.ppm"), Bytes(huge.begin(), huge.end()));
    r = Host({"convert", Path("huge.ppm"), Path("x.ras")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("huge.ppm: picture too large")) << r.err.toStdString();
    r = Host({"info", "nosuchplugin"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("nosuchplugin")) << r.err.toStdString();
    // raswrite exists but is an export plug-in, so using it for import is refused.
    r = Host({"import", "raswrite", ras, Path("x.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("not an import plug-in")) << r.err.toStdString();
    // None of the failing runs above may have left either output name behind.
    EXPECT_FALSE(QFile::exists(Path("x.png")));
    EXPECT_FALSE(QFile::exists(Path("x.ras")));
}

// The command-line convention of every program (the table over all of them
// is mason's test_help.cpp): one line naming the problem and pointing at
// --help, status 2.
TEST_F(FilterHostTest, UsageErrorsExitWithTwoAndOneLine)
{
    // The names field is the start of the expected message, which follows "filterhost: ".
    const struct {
        QStringList args;
        const char *names;
    } cases[] = {
        {{}, "missing command"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"import", "rasread", "a.ras"}, "wrong number of arguments for import"},
        {{"convert", "a.ras"}, "wrong number of arguments for convert"},
        {{"convert", "a.ras", "b.png", "-o", "c.png"}, "wrong number of arguments for convert"},
        {{"info", "rasread", "-o", "x"}, "info writes no file"},
        {{"-o"}, "-o needs a file name"},
        {{"-o", "a", "--output", "b", "convert", "x.ras"}, "-o given more than once"},
        {{"-x", "info", "rasread"}, "unknown option -x"},
        {{"--resolution", "x", "info", "rasread"}, "--resolution needs a whole number"},
        {{"--resolution"}, "--resolution needs a whole number"},
        {{"--bogus", "info", "rasread"}, "unknown option --bogus"},
    };
    for (const auto &c : cases) {
        const test::RunResult r = Host(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QByteArray("filterhost: ") + c.names)) << r.err.toStdString();
        // Every usage error ends with the same pointer to --help.
        EXPECT_TRUE(r.err.endsWith(" (try 'filterhost --help')\n")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Help is not an error: it exits with 0 and prints to stdout with nothing on stderr.
    for (const char *option : {"--help", "-h"}) {
        const test::RunResult help = Host({option});
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_TRUE(help.out.startsWith("Usage: filterhost")) << option;
        EXPECT_TRUE(help.err.isEmpty()) << option;
    }
    // "-h" wins even though "convert" without files would otherwise be a wrong-number-of-arguments
    // error.
    const test::RunResult help = Host({"convert", "-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: filterhost"));
}

// -o OUT (or --output OUT, --output=OUT) stands for the last argument.
TEST_F(FilterHostTest, TheOutputOptionNamesTheFileToWrite)
{
    const QString ras = SmallRas("in.ras");
    const QString out = Path("a.ppm");
    for (const QStringList &how :
         {QStringList{"-o", out}, QStringList{"--output", out}, QStringList{"--output=" + out}}) {
        // The previous form's output is removed so that a leftover file cannot make this form's
        // check pass.
        QFile::remove(out);
        // With the option given, convert takes only the input as a positional argument.
        const test::RunResult r = Host(how + QStringList{"convert", ras});
        EXPECT_EQ(r.exitCode, 0) << how.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(test::RgbOf(QImage(out)), SmallRasPixels()) << how.join(' ').toStdString();
    }
}

// An output type nobody writes is a failure of the conversion, not of the
// command line: one line that lists what can be written.
TEST_F(FilterHostTest, AnUnsupportedOutputTypeListsTheSupportedOnes)
{
    const QString ras = SmallRas("in.ras");
    const struct {
        QStringList args;
        const char *says;
        // The plugins field is true when the list of types must include those of the export
        // plug-ins.
        bool plugins; // convert also offers the export plug-ins' types
    } cases[] = {
        {{"convert", ras, Path("x.tiff")}, "x.tiff: unsupported output type .tiff; ", true},
        {{"convert", ras, Path("x.gif")}, "x.gif: unsupported output type .gif; ", true},
        {{"convert", ras, Path("noextension")}, "noextension: no extension to tell the output type; ", true},
        {{"import", "rasread", ras, Path("b.unknownext")},
         "b.unknownext: unsupported output type .unknownext; ",
         false},
        {{"import", "rasread", ras, Path("b.ras")}, "b.ras: unsupported output type .ras; ", false},
    };
    for (const auto &c : cases) {
        const test::RunResult r = Host(c.args);
        const std::string err = r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << err;
        EXPECT_EQ(r.err.count('\n'), 1) << err;
        EXPECT_FALSE(r.err.contains("usage")) << err;
        EXPECT_TRUE(r.err.contains(c.says)) << err;
        EXPECT_TRUE(r.err.contains("supported output types: ")) << err;
        for (const char *type : {"bmp", "png", "ppm", "jpg"})
            EXPECT_TRUE(r.err.contains(type)) << type << err;
        // "ras" appears in the list only for convert, as "ras," or ", ras" at the end of the line;
        // import lists only the host's own picture types.
        EXPECT_EQ(r.err.contains("ras,") || r.err.contains(", ras\n"), c.plugins) << err;
        // The refusal happens before anything is written, so only the input remains in the
        // directory.
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files) == QStringList{"in.ras"}) << err;
    }
}

// convert asks the file's first bytes for the import plug-in before its name.
TEST_F(FilterHostTest, ConvertChoosesTheImportPluginByContentFirst)
{
    const QString ras = SmallRas("in.ras");
    // These are two copies of the RAS file, one under a misleading extension and one with no
    // extension.
    ASSERT_TRUE(QFile::copy(ras, Path("disguised.png")));
    ASSERT_TRUE(QFile::copy(ras, Path("nameless")));
    for (const char *name : {"disguised.png", "nameless"}) {
        const test::RunResult r = Host({"convert", Path(name), Path("out.ppm")});
        ASSERT_EQ(r.exitCode, 0) << name << r.err.toStdString();
        // The mismatch is only a note: the exit status is still 0.
        EXPECT_TRUE(r.err.contains(QByteArray(name) + ": note: the file holds a RAS picture although its name says"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("reading it with rasread")) << r.err.toStdString();
        EXPECT_EQ(test::RgbOf(QImage(Path("out.ppm"))), SmallRasPixels()) << name;
        // The output is removed so that the next name's check reads its own output.
        ASSERT_TRUE(QFile::remove(Path("out.ppm")));
    }
    // Content and name agreeing say nothing; a real PNG named .png is still
    // read as a picture.
    test::RunResult r = Host({"convert", ras, Path("agreed.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Content that agrees with the name gives no note, so stderr stays empty.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    r = Host({"convert", Path("agreed.png"), Path("back.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // A Photo CD signature at 2048 in a file named .ras goes to pcdread,
    // which refuses this one (no image pack behind the signature).
    Bytes fake(4096, 0);
    // The 7-byte signature is placed at offset 2048 of 4096 zero bytes, and nothing else is there.
    std::memcpy(fake.data() + 2048, "PCD_IPI", 7);
    test::WriteFile(Path("fake.ras"), fake);
    r = Host({"convert", Path("fake.ras"), Path("fake.ppm")});
    // pcdread is chosen from the content but refuses the file, so the run fails with exit status
    // 1.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("holds a Photo CD image pack although its name says .ras; reading it with pcdread"))
        << r.err.toStdString();
}

// A RAS file whose pixels end early is refused, whether imported or
// converted, and nothing is written.
TEST_F(FilterHostTest, ATruncatedFileIsRefusedAsCutShort)
{
    // The header promises 4 x 4 = 16 index bytes, with no padding since 4 is even, but only 3
    // follow.
    Bytes file = RasHeader(4, 4, 8, 1, 0, 0);
    file.insert(file.end(), {1, 2, 3});
    test::WriteFile(Path("cut.ras"), file);
    const QStringList commands[]
        = {{"import", "rasread", Path("cut.ras"), Path("cut.ppm")}, {"convert", Path("cut.ras"), Path("cut.ppm")}};
    for (const QStringList &command : commands) {
        const test::RunResult r = Host(command);
        EXPECT_EQ(r.exitCode, 1);
        // The whole of stderr is compared. The message puts the path and "is cut short" together,
        // with no colon after the path.
        EXPECT_EQ(r.err.toStdString(), "filterhost: " + Path("cut.ras").toStdString() + " is cut short\n");
        EXPECT_FALSE(QFile::exists(Path("cut.ppm")));
    }
}

TEST_F(FilterHostTest, PluginsAreFoundInAGivenDirectoryOrByPath)
{
    const QString plugins = Path("plugins");
    ASSERT_TRUE(QDir().mkpath(plugins));
    // FILTER_PLUGIN_DIR is a compile-time path. The copy is the only plug-in the given directory
    // holds.
    ASSERT_TRUE(QFile::copy(FILTER_PLUGIN_DIR "/librasread.so", plugins + "/librasread.so"));
    const QString ras = SmallRas("p.ras");
    test::RunResult r = Host({"--plugin-dir", plugins, "info", "rasread"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // info reports the library it actually loaded, which here is the copy in the given directory.
    EXPECT_TRUE(r.out.contains(("library: " + plugins + "/librasread.so").toUtf8())) << r.out.toStdString();
    // A path to a library can stand in place of a plug-in name.
    r = Host({"import", plugins + "/librasread.so", ras, Path("p.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::RgbOf(QImage(Path("p.png"))), SmallRasPixels());
}

TEST_F(FilterHostTest, TheProgramItselfDoesNotLinkQt)
{
    // readelf --dynamic lists the shared libraries the program needs. Qt may appear only behind
    // libqxhost.so, never directly.
    const test::RunResult r = test::Run("readelf", {"--dynamic", FILTERHOST_EXE});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("libqxhost.so")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("Qt6")) << r.out.toStdString();
}

// A broken picture module found first stands for a missing one: PPM, RAS and
// the plug-ins work without it, the other picture types fail with exit status 1
// and a line that names the module.
TEST_F(FilterHostTest, OnlyPicturesOtherThanPpmAndBmpNeedThePictureModule)
{
    const QString modules = Path("modules");
    ASSERT_TRUE(QDir().mkpath(modules));
    // A file with the module's name that is not a library must be treated as a missing module.
    test::WriteFile(modules + "/libfilterhost_qtimage.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    const QString ras = SmallRas("m.ras");
    // PPM output needs no module.
    test::RunResult r = Host({"--plugin-dir", modules, "import", "rasread", ras, Path("m.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Converting PPM to RAS goes through raswrite, again without the module.
    r = Host({"--plugin-dir", modules, "convert", Path("m.ppm"), Path("m2.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = Host({"--plugin-dir", modules, "convert", Path("m2.ras"), Path("m3.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::RgbOf(QImage(Path("m3.ppm"))), SmallRasPixels());

    // PNG output needs the module, so this run fails and the message names the path it tried.
    r = Host({"--plugin-dir", modules, "import", "rasread", ras, Path("m.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.err.startsWith(QString("filterhost: %1: .png files need the picture module %2/libfilterhost_qtimage.so")
                             .arg(Path("m.png"), modules)
                             .toUtf8()))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("m.png")));

    // BMP is read and written by filterhost itself.
    r = Host({"--plugin-dir", modules, "import", "rasread", ras, Path("m.bmp")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = Host({"--plugin-dir", modules, "convert", Path("m.bmp"), Path("m4.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::RgbOf(QImage(Path("m4.ppm"))), SmallRasPixels());

    QImage image(4, 2, QImage::Format_RGB888);
    image.fill(Qt::red);
    // The JPEG is made with Qt in the test itself. Reading it in filterhost needs the module,
    // which fails to load here.
    ASSERT_TRUE(image.save(Path("in.jpg")));
    r = Host({"--plugin-dir", modules, "export", "raswrite", Path("in.jpg"), Path("x.ras")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("in.jpg: reading this picture needs the picture module")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("x.ras")));
}

// What a terminal shows last: the text after the last carriage return of
// the last line (the line end included when there is one).
std::string LastTerminalLine(const QByteArray &output)
{
    // A trailing newline is left out of the line, and added back on return. For "\rA 0%\rA
    // 100%\n", end points at the newline.
    const qsizetype end = output.endsWith('\n') ? output.size() - 1 : output.size();
    // lastIndexOf returns -1 when there is no earlier newline, so the line then starts at 0.
    const qsizetype lineStart = output.lastIndexOf('\n', end - 1) + 1;
    const QByteArray line = output.mid(lineStart, end - lineStart);
    // For the example, this keeps "A 100%" and appends "\n", since end was before the final
    // newline.
    return line.mid(line.lastIndexOf('\r') + 1).toStdString() + (end < output.size() ? "\n" : "");
}

// On a terminal the bar is on by default, covers the whole conversion on one
// line, and ends at 100% with the line completed, whether the plug-ins report
// (raswrite) or not (rasread, the host's PNG writer).
TEST_F(FilterHostTest, TheProgressBarOnATerminalEndsAtOneHundredPercent)
{
    // Each row is 900 bytes, already even, so the 60,000 pixels need no padding.
    Bytes file = RasHeader(300, 200, 24, 1, 0, 0);
    for (int i = 0; i < 300 * 200; ++i)
        file.insert(file.end(), {uint8_t(i), uint8_t(i >> 8), 7});
    test::WriteFile(Path("big.ras"), file);
    const std::string full = "[" + std::string(40, '#') + "] 100%\n";
    const struct {
        QStringList args;
        std::string label;
    } cases[] = {
        {{"convert", Path("big.ras"), Path("big.png")}, "big.ras "},
        {{"convert", Path("big.png"), Path("again.ras")}, "big.png "},
        {{"import", "rasread", Path("big.ras"), Path("big.ppm")}, "rasread "},
        {{"export", "raswrite", Path("big.png"), Path("third.ras")}, "raswrite "},
    };
    for (const auto &c : cases) {
        // RunOnTerminal passes no --no-progress, so the bar must appear by default on a terminal.
        const test::RunResult r = test::RunOnTerminal(FILTERHOST_EXE, c.args);
        const std::string shown = r.err.toStdString();
        ASSERT_EQ(r.exitCode, 0) << shown;
        EXPECT_EQ(LastTerminalLine(r.err), c.label + full) << shown;
        // Only one newline in total means every bar update rewrites the same line with carriage
        // returns.
        EXPECT_EQ(r.err.count('\n'), 1) << shown; // one line for the whole conversion
        // The first frame is a carriage return, the label, 40 dots and "0%" padded to three
        // digits.
        EXPECT_TRUE(r.err.startsWith(QByteArray("\r") + c.label.c_str() + "[" + QByteArray(40, '.') + "]   0%"))
            << shown;
    }
    // A failure erases the bar, so the message stands alone on its line.
    test::WriteFile(Path("bad.ras"), RasHeader(4, 4, 16, 1, 0, 0));
    // The run fails on a depth-16 input.
    const test::RunResult r = test::RunOnTerminal(FILTERHOST_EXE, {"convert", Path("bad.ras"), Path("bad.png")});
    EXPECT_EQ(r.exitCode, 1);
    // After the bar is erased, the error message is all that the last line shows.
    EXPECT_EQ(LastTerminalLine(r.err), "filterhost: " + Path("bad.ras").toStdString() + ": unsupported depth 16\n")
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("bad.png")));
}

TEST_F(FilterHostTest, ProgressShowsABarFromTheCallback)
{
    QImage image(50, 40, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(Path("in.png")));
    const test::RunResult r
        = test::Run(FILTERHOST_EXE, {"--progress", "export", "raswrite", Path("in.png"), Path("o.ras")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("raswrite [")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("97%")) << r.err.toStdString(); // 39 * 100 / 40, the last row
    // The bar's line is finished with a newline even when progress is forced on.
    EXPECT_TRUE(r.err.endsWith("\n"));
}

} // namespace
