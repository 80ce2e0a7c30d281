// filterhost's outputs and the faults around them: a full disk, devices,
// FIFOs, standard output, symbolic links, protected files, long names,
// interruptions, and the reasons it gives for refused input.

#include "common/atomicfile.h"
#include "filters/tests/support/qttestsupport.h"

#include "testsupport/childrun.h"
#include "testsupport/filecontents.h"
#include "testsupport/nonregularfiles.h"
#include "testsupport/picturefixtures.h"
#include "testsupport/scopedfilesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <tuple>

namespace {

using test::Bytes;
using test::RasHeader;

class HostOutputs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    static test::RunResult Host(const QStringList &arguments, const QByteArray &input = {})
    {
        return test::Run(FILTERHOST_EXE, QStringList{"--no-progress"} + arguments, input);
    }
    // A 6 x 4 24-bit RAS file and the same picture as a binary PPM.
    QString SmallRas()
    {
        Bytes file = RasHeader(6, 4, 24, 1, 0, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                file.insert(file.end(), {uint8_t(x * 40), uint8_t(y * 60), uint8_t(x + y)});
        test::WriteFile(Path("small.ras"), file);
        return Path("small.ras");
    }
    QString SmallPpm()
    {
        const std::string head = "P6\n6 4\n255\n";
        Bytes file(head.begin(), head.end());
        for (int i = 0; i < 6 * 4 * 3; ++i)
            file.push_back(uint8_t(i * 7));
        test::WriteFile(Path("small.ppm"), file);
        return Path("small.ppm");
    }
    // A 1-bit BMP with the colour table [first, second] and the rows given
    // as strings of '0' and '1', top row first.
    static Bytes OneBitBmp(const BitmapColor &first, const BitmapColor &second, const char *const rows[2])
    {
        const uint32_t width = 10, height = 2, stride = 4, offset = 14 + 40 + 8;
        test::Bytes file;
        auto le = [&file](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                file.push_back(uint8_t(v >> (8 * i)));
        };
        file.push_back('B');
        file.push_back('M');
        le(offset + stride * height, 4);
        le(0, 4);
        le(offset, 4);
        le(40, 4);
        le(width, 4);
        le(height, 4);
        le(1, 2); // planes
        le(1, 2); // bits per pixel
        le(0, 4); // no compression
        le(stride * height, 4);
        le(2835, 4);
        le(2835, 4);
        le(2, 4); // colours used
        le(0, 4);
        for (const BitmapColor &c : {first, second})
            file.insert(file.end(), {c.GetBlue(), c.GetGreen(), c.GetRed(), 0});
        for (int y = int(height) - 1; y >= 0; --y) { // bottom row first
            uint8_t bytes[4] = {0, 0, 0, 0};
            for (uint32_t x = 0; x < width; ++x)
                if (rows[y][x] == '1')
                    bytes[x / 8] |= uint8_t(0x80 >> (x % 8));
            file.insert(file.end(), bytes, bytes + 4);
        }
        return file;
    }
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_dir;
};

// Every kind of output, on a disk that takes only 16 bytes: exit status 1, a
// message, the previous file byte for byte and no temporary file left.
TEST_F(HostOutputs, AFullDiskFailsEveryOutputAndKeepsThePreviousFile)
{
    const QString ras = SmallRas();
    const QString ppm = SmallPpm();
    const QStringList commands[] = {
        {"import", "rasread", ras, Path("out.ppm")},  {"import", "rasread", ras, Path("out.png")},
        {"import", "rasread", ras, Path("out.bmp")},  {"export", "raswrite", ppm, Path("out.ras")},
        {"export", "xpmwrite", ppm, Path("out.xpm")}, {"convert", ppm, Path("out2.ras")},
    };
    for (const QStringList &command : commands) {
        const QString out = command.last();
        test::WriteFile(out, {'o', 'l', 'd'});
        const QStringList before = Files();
        test::RunResult r;
        {
            testsupport::ScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.active());
            r = Host(command);
        }
        EXPECT_EQ(r.exitCode, 1) << command.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QFileInfo(out).fileName().toUtf8() + ": cannot write")) << r.err.toStdString();
        EXPECT_EQ(test::ReadFile(out), (Bytes{'o', 'l', 'd'})) << out.toStdString();
        EXPECT_EQ(Files(), before) << command.join(' ').toStdString();
    }
}

// Killed by SIGXFSZ (not ignored by whoever started it), filterhost used to
// leave its temporary file; now it reports the failure and leaves nothing.
TEST_F(HostOutputs, AFileSizeLimitIsReportedNotFatal)
{
    const QString ppm = SmallPpm();
    const QStringList before = Files();
    const test::RunResult r = test::Run(
        "/bin/sh",
        {"-c", "ulimit -f 0; exec \"$0\" --no-progress convert \"$1\" \"$2\"", FILTERHOST_EXE, ppm, Path("o.ras")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("o.ras: cannot write: File too large")) << r.err.toStdString();
    EXPECT_EQ(Files(), before);
}

// Standard output ("-" or /dev/stdout), FIFOs and devices are written, never
// replaced by a regular file; without an extension the picture is binary PPM.
TEST_F(HostOutputs, StandardOutputFifosAndDevicesAreWrittenDirectly)
{
    const QString ras = SmallRas();
    const QString ppm = SmallPpm();
    ASSERT_EQ(Host({"import", "rasread", ras, Path("file.ppm")}).exitCode, 0);
    ASSERT_EQ(Host({"export", "raswrite", ppm, Path("file.ras")}).exitCode, 0);
    const Bytes importPpm = test::ReadFile(Path("file.ppm"));
    const Bytes exportRas = test::ReadFile(Path("file.ras"));

    for (const char *out : {"-", "/dev/stdout"}) {
        test::RunResult r = Host({"import", "rasread", ras, out});
        EXPECT_EQ(r.exitCode, 0) << out << r.err.toStdString();
        EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), importPpm) << out;
        // The RAS writer seeks back to its length field: a pipe still gets the whole file.
        r = Host({"export", "raswrite", ppm, out});
        EXPECT_EQ(r.exitCode, 0) << out << r.err.toStdString();
        EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), exportRas) << out;
        r = Host({"convert", ppm, out});
        EXPECT_EQ(r.exitCode, 0) << out << r.err.toStdString();
        EXPECT_EQ(r.out.left(2), "P6");
    }

    // A FIFO without an extension gets PPM; one named .ras gets the plug-in's file.
    const struct {
        const char *name;
        QStringList command;
        const Bytes &expected;
    } fifos[] = {
        {"pipe", {"import", "rasread", ras}, importPpm},
        {"pipe.ras", {"export", "raswrite", ppm}, exportRas},
    };
    for (const auto &c : fifos) {
        testsupport::FifoCatcher fifo(Path(c.name));
        ASSERT_TRUE(fifo.valid());
        const test::RunResult r = Host(c.command + QStringList{Path(c.name)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray bytes = fifo.takeBytes();
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.expected) << c.name;
        EXPECT_TRUE(fifo.stillAFifo()) << c.name;
    }

    if (!testsupport::makeMemoryDevice(Path("null"), 3) || !testsupport::makeMemoryDevice(Path("full"), 7))
        GTEST_SKIP() << "making device nodes needs root";
    for (const QStringList &command : {QStringList{"import", "rasread", ras}, QStringList{"export", "raswrite", ppm}}) {
        test::RunResult r = Host(command + QStringList{Path("null")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(testsupport::isCharacterDevice(Path("null")));
        r = Host(command + QStringList{Path("full")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("full: cannot write: No space left on device")) << r.err.toStdString();
        EXPECT_TRUE(testsupport::isCharacterDevice(Path("full")));
    }
}

TEST_F(HostOutputs, ASymbolicLinkKeepsPointingAtItsReplacedTarget)
{
    const QString ras = SmallRas();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("real"));
    test::WriteFile(Path("real/picture.ppm"), {'o', 'l', 'd'});
    ASSERT_TRUE(QFile::link("real/picture.ppm", Path("link.ppm")));
    ASSERT_TRUE(QFile::link("real/new.ppm", Path("dangling.ppm")));
    for (const char *name : {"link.ppm", "dangling.ppm"}) {
        const test::RunResult r = Host({"import", "rasread", ras, Path(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(Path(name)).isSymLink()) << name;
    }
    EXPECT_EQ(test::ReadFile(Path("real/picture.ppm")).size(), 11u + 6 * 4 * 3);
    EXPECT_EQ(test::ReadFile(Path("real/new.ppm")), test::ReadFile(Path("real/picture.ppm")));
    EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(HostOutputs, AReadOnlyFileIsRefusedNotReplaced)
{
    const QString ras = SmallRas();
    test::WriteFile(Path("kept.ppm"), {'o', 'l', 'd'});
    ASSERT_TRUE(QFile::setPermissions(Path("kept.ppm"), QFileDevice::ReadOwner | QFileDevice::ReadOther));
    const test::RunResult r = Host({"import", "rasread", ras, Path("kept.ppm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("kept.ppm: cannot write: the file is read-only")) << r.err.toStdString();
    EXPECT_EQ(test::ReadFile(Path("kept.ppm")), (Bytes{'o', 'l', 'd'}));
}

// An output that is the input would destroy it: every command refuses it
// before reading, whichever name reaches the file.
TEST_F(HostOutputs, AnOutputThatIsTheInputIsRefused)
{
    const QString ras = SmallRas();
    const QString ppm = SmallPpm();
    ASSERT_TRUE(QFile::link("small.ppm", Path("link.ppm")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("sub"));
    struct Case {
        QStringList arguments;
        QString kept;
    };
    const Case cases[] = {
        {{"export", "raswrite", ppm, ppm}, ppm},
        {{"export", "raswrite", ppm, Path("link.ppm")}, ppm},
        {{"import", "rasread", ras, Path("sub/../small.ras")}, ras},
        {{"convert", ppm, Path("link.ppm")}, ppm},
    };
    for (const Case &c : cases) {
        const Bytes before = test::ReadFile(c.kept);
        const test::RunResult r = Host(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("is also an input (")) << r.err.toStdString();
        EXPECT_EQ(test::ReadFile(c.kept), before) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(Files(), (QStringList{"link.ppm", "small.ppm", "small.ras"}));
}

// A symbolic-link loop is not a file to replace.
TEST_F(HostOutputs, ASymbolicLinkLoopIsRefused)
{
    const QString ras = SmallRas();
    ASSERT_TRUE(QFile::link("b.ppm", Path("a.ppm")));
    ASSERT_TRUE(QFile::link("a.ppm", Path("b.ppm")));
    const test::RunResult r = Host({"import", "rasread", ras, Path("a.ppm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Too many levels of symbolic links")) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(Path("a.ppm")).isSymLink());
    EXPECT_TRUE(QFileInfo(Path("b.ppm")).isSymLink());
}

// Root rewriting a user's file keeps the user as its owner.
TEST_F(HostOutputs, ARewrittenFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const QString ras = SmallRas();
    test::WriteFile(Path("owned.ppm"), {'o', 'l', 'd'});
    const QByteArray name = QFile::encodeName(Path("owned.ppm"));
    ASSERT_EQ(::chown(name.constData(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    const test::RunResult r = Host({"import", "rasread", ras, Path("owned.ppm")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(test::ReadFile(Path("owned.ppm")).size(), 11u + 6 * 4 * 3);
}

// A temporary name made by adding a suffix to a name of 255 bytes (the longest
// a file system allows) would be too long.
TEST_F(HostOutputs, ANameOfTheLongestLengthWorks)
{
    const QString ras = SmallRas();
    const QString name = QString(251, 'n') + ".ppm";
    test::WriteFile(Path(name), {'o', 'l', 'd'});
    const test::RunResult r = Host({"import", "rasread", ras, Path(name)});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::ReadFile(Path(name)).size(), 11u + 6 * 4 * 3);
}

// A process ended by a signal while it writes leaves no temporary file: an
// unnamed one vanishes with it, a named one is removed by the handler.
TEST_F(HostOutputs, AnInterruptedWriteLeavesNoTemporaryFile)
{
    for (const auto temporary : {mason::AtomicFile::Temporary::Unnamed, mason::AtomicFile::Temporary::Named}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            test::WriteFile(Path("out.ras"), {'o', 'l', 'd'});
            const std::string path = Path("out.ras").toStdString();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                mason::installTemporaryFileCleanup();
                mason::AtomicFile file(path, temporary);
                if (!file.open() || !file.writeAll("new bytes", 9))
                    _exit(3);
                raise(signal);
                _exit(4);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(Files(), QStringList{"out.ras"}) << signal;
            EXPECT_EQ(test::ReadFile(Path("out.ras")), (Bytes{'o', 'l', 'd'}));
        }
    }
}

// Both kinds of temporary file become the output on Commit.
TEST_F(HostOutputs, EitherKindOfTemporaryFileBecomesTheOutput)
{
    for (const auto temporary : {mason::AtomicFile::Temporary::Unnamed, mason::AtomicFile::Temporary::Named}) {
        test::WriteFile(Path("out.bin"), {'o', 'l', 'd'});
        ASSERT_TRUE(QFile::setPermissions(Path("out.bin"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        mason::AtomicFile file(Path("out.bin").toStdString(), temporary);
        ASSERT_TRUE(file.open()) << file.errorString();
        ASSERT_TRUE(file.writeAll("new", 3));
        ASSERT_TRUE(file.commit()) << file.errorString();
        EXPECT_EQ(test::ReadFile(Path("out.bin")), (Bytes{'n', 'e', 'w'}));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(Path("out.bin")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u); // the mode the file had
        EXPECT_EQ(Files(), QStringList{"out.bin"});
    }
}

// A RAS file read from a pipe is refused with the same reason as from a file.
TEST_F(HostOutputs, APipedFileGetsTheRealReason)
{
    struct Case {
        Bytes file;
        const char *message;
    };
    const Case cases[] = {
        {RasHeader(4, 4, 16, 1, 0, 0), "unsupported depth 16"},
        {{'h', 'e', 'l', 'l', 'o'}, "not a RAS file"},
        {RasHeader(0xFFFFFF, 0xFFFFFF, 24, 1, 0, 0), "picture too large"},
        {RasHeader(4, 4, 8, 1, 1, 770), "bad colour map length 770"},
        {{0x59, 0xA6, 0x6A, 0x95, 0, 0}, "truncated header"},
    };
    for (const Case &c : cases) {
        const test::RunResult r
            = Host({"import", "rasread", "/dev/stdin", Path("x.ppm")},
                   QByteArray(reinterpret_cast<const char *>(c.file.data()), qsizetype(c.file.size())));
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.err.startsWith("filterhost: /dev/stdin: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("x.ppm")));
}

// Inputs that are FIFOs are refused at once, whichever way they are read (a
// plug-in's import, a PPM, a picture of the module); pictures cut in half
// are refused, not filled in; the PNG bombs end at once in little memory.
// filterhost runs as a child process whose peak memory is measured and
// which is killed after a minute; nothing is written.
TEST_F(HostOutputs, SpecialCutShortAndCostlyInputsAreRefusedAtOnce)
{
    for (const char *fifo : {"fifo.ras", "fifo.ppm", "fifo.png", "fifo.bmp"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path(fifo)).constData(), 0600), 0);
    const QImage noise = testsupport::noisePicture();
    auto half = [](const QByteArray &bytes) { return bytes.left(bytes.size() / 2); };
    ASSERT_TRUE(testsupport::writeAll(Path("half.bmp"), half(testsupport::encodedWithQt(noise, "bmp"))));
    ASSERT_TRUE(testsupport::writeAll(Path("half.gif"), half(testsupport::gifPicture(noise))));
    ASSERT_TRUE(testsupport::writeAll(Path("half.jpg"), half(testsupport::encodedWithQt(noise, "jpeg"))));
    ASSERT_TRUE(testsupport::writeAll(Path("text.png"), testsupport::textBombPng(400)));
    ASSERT_TRUE(testsupport::writeAll(Path("zeros.png"), testsupport::imageDataBombPng(10)));
    struct Case {
        QStringList args;
        QString message; // empty: exit 0, or 1 with one line
    };
    const Case cases[] = {
        {{"import", "rasread", Path("fifo.ras"), Path("out.ppm")}, Path("fifo.ras") + " is not a regular file"},
        {{"convert", Path("fifo.ras"), Path("out.ppm")}, Path("fifo.ras") + " is not a regular file"},
        {{"convert", Path("fifo.ppm"), Path("out.bmp")}, Path("fifo.ppm") + " is not a regular file"},
        {{"convert", Path("fifo.png"), Path("out.ppm")}, Path("fifo.png") + " is not a regular file"},
        {{"export", "raswrite", Path("fifo.bmp"), Path("out.ras")}, Path("fifo.bmp") + " is not a regular file"},
        {{"convert", Path("half.bmp"), Path("out.ppm")}, Path("half.bmp") + " is cut short"},
        {{"convert", Path("half.gif"), Path("out.ppm")}, Path("half.gif") + " is cut short"},
        {{"convert", Path("half.jpg"), Path("out.ppm")}, Path("half.jpg") + " is cut short"},
        {{"convert", Path("text.png"), Path("out.ppm")}, {}},
        {{"convert", Path("zeros.png"), Path("out.ppm")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString errors = Path("errors.txt");
        const testsupport::ChildRun run = testsupport::runInChild(
            [&c, &errors] {
                const int fd = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(fd, STDERR_FILENO);
                std::vector<QByteArray> args{FILTERHOST_EXE, "--no-progress"};
                for (const QString &arg : c.args)
                    args.push_back(QFile::encodeName(arg));
                std::vector<char *> argv;
                for (QByteArray &arg : args)
                    argv.push_back(arg.data());
                argv.push_back(nullptr);
                ::execv(FILTERHOST_EXE, argv.data());
                return QByteArray("no exec");
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(run.finished);
        EXPECT_LT(run.peakKiB, 256 * 1024);
        EXPECT_LT(run.seconds, 10.0);
        const QString err = QString::fromLocal8Bit(testsupport::readAll(errors));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(err.startsWith("filterhost: ")) << err.toStdString();
            EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
        } else {
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
        }
        EXPECT_LE(err.count('\n'), 1) << err.toStdString();
        if (run.exitCode != 0) {
            EXPECT_FALSE(QFileInfo::exists(Path("out.ppm")));
        }
        QFile::remove(Path("out.ppm"));
    }
}

TEST_F(HostOutputs, AFailedWriteToStandardOutputExitsWithOne)
{
    const test::RunResult r = test::Run("/bin/sh", {"-c", "exec \"$0\" info rasread >/dev/full", FILTERHOST_EXE});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("filterhost: standard output: cannot write: No space left on device"))
        << r.err.toStdString();
}

// A 1-bit BMP keeps the colour table order of its file, whichever colour is
// darker: the RAS colour map and the pixel indexes are those of the file.
TEST_F(HostOutputs, AOneBitBmpKeepsItsPaletteOrder)
{
    struct Case {
        const char *name;
        BitmapColor first;
        BitmapColor second;
    };
    const Case cases[] = {
        {"black-white", BitmapColor(0, 0, 0), BitmapColor(255, 255, 255)},
        {"black-red", BitmapColor(0, 0, 0), BitmapColor(255, 0, 0)},
        {"white-black", BitmapColor(255, 255, 255), BitmapColor(0, 0, 0)},
    };
    // 10 x 2 pixels: the top row 1011001110, the bottom row 0100110001.
    const char *rows[2] = {"1011001110", "0100110001"};
    for (const Case &c : cases) {
        test::WriteFile(Path(c.name) + ".bmp", OneBitBmp(c.first, c.second, rows));
        const test::RunResult r = Host({"export", "raswrite", Path(c.name) + ".bmp", Path(c.name) + ".ras"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const Bytes ras = test::ReadFile(Path(c.name) + ".ras");
        ASSERT_GE(ras.size(), 38u);
        EXPECT_EQ(ras[15], 1) << c.name; // depth
        EXPECT_EQ(Bytes(ras.begin() + 32, ras.begin() + 38),
                  (Bytes{c.first.GetRed(), c.second.GetRed(), c.first.GetGreen(), c.second.GetGreen(),
                         c.first.GetBlue(), c.second.GetBlue()}))
            << c.name;
        Graphic graphic;
        ASSERT_TRUE(test::Plugin("rasread").Import(ras, graphic)) << c.name;
        const Bitmap bitmap = graphic.GetBitmapEx().GetBitmap();
        BitmapReadAccess *access = bitmap.AcquireReadAccess();
        ASSERT_NE(access, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(access->GetPixel(y, x).GetIndex(), rows[y][x] - '0') << c.name << " " << x << "," << y;
        bitmap.ReleaseAccess(access);
    }
}

// A palette of one entry (a valid PNG) is written with a second, black entry:
// a RAS colour map needs two, and rasread and rasttopnm read the file.
TEST_F(HostOutputs, AOneEntryPaletteIsPaddedToTwo)
{
    QImage image(5, 3, QImage::Format_Indexed8);
    image.setColorTable({qRgb(10, 120, 230)});
    image.fill(0);
    ASSERT_TRUE(image.save(Path("one.png")));
    const test::RunResult r = Host({"export", "raswrite", Path("one.png"), Path("one.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Bytes ras = test::ReadFile(Path("one.ras"));
    ASSERT_GE(ras.size(), 38u);
    EXPECT_EQ(ras[31], 6); // two entries
    EXPECT_EQ(Bytes(ras.begin() + 32, ras.begin() + 38), (Bytes{10, 0, 120, 0, 230, 0}));
    Graphic graphic;
    ASSERT_TRUE(test::Plugin("rasread").Import(ras, graphic));
    EXPECT_EQ(test::RgbOf(graphic), test::RgbOf(image));
    const QString peer = test::FindPeer("rasttopnm");
    if (peer.isEmpty())
        GTEST_SKIP() << "netpbm's rasttopnm is not installed";
    const test::RunResult netpbm = test::Run(peer, {Path("one.ras")});
    EXPECT_EQ(netpbm.exitCode, 0) << netpbm.err.toStdString();
    EXPECT_EQ(test::RgbOf(QImage::fromData(netpbm.out)), test::RgbOf(image));
}

// Qt refuses to read pictures above its own allocation limit (128 MB by
// default); the host's cap of 1 GiB holds instead, so a legitimate 8000 x 8000
// greyscale PNG converts.
TEST_F(HostOutputs, ABigGreyscalePngConverts)
{
    QImage grey(8000, 8000, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y)
        std::memset(grey.scanLine(y), y / 32, size_t(grey.width()));
    ASSERT_TRUE(grey.save(Path("grey.png")));
    grey = QImage();
    const test::RunResult r = Host({"convert", Path("grey.png"), Path("grey.ras")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Bytes ras = test::ReadFile(Path("grey.ras"));
    ASSERT_GE(ras.size(), 32u);
    EXPECT_EQ(Bytes(ras.begin() + 4, ras.begin() + 16), (Bytes{0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 0, 0, 0, 24}));
}

// What a conversion holds at once stays near the picture itself: the address
// space is limited to the bitmap plus what the program needs anyway (and a
// margin), and a conversion that copied the picture, or held a row buffer of
// its size, would not fit.
TEST_F(HostOutputs, AConversionHoldsLittleBesideThePicture)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#else
    struct Case {
        const char *name;
        Bytes header;
        const char *output;
        qint64 pixelBytes;
        int limitMiB; // the bitmap, the program itself and a margin
    };
    const Case cases[] = {
        // One row of 64 Mi pixels (a 64 MiB bitmap) read and written as 192 MiB of PPM.
        {"row.ras", RasHeader(1u << 26, 1, 8, 1, 0, 0), "row.ppm", qint64(1) << 26, 64 + 64},
        // A 96 MiB picture handed to Qt's PNG writer.
        {"square.ras", RasHeader(4096, 8192, 24, 1, 0, 0), "square.png", qint64(4096) * 3 * 8192, 96 + 128},
    };
    for (const Case &c : cases) {
        // The pixels are a hole in the file (zeros that take no disk space):
        // a picture cut short would be refused.
        test::WriteFile(Path(c.name), c.header);
        ASSERT_TRUE(QFile::resize(Path(c.name), qint64(c.header.size()) + c.pixelBytes));
        const QString script
            = QString("ulimit -v %1; exec \"$0\" --no-progress convert \"$1\" \"$2\"").arg(c.limitMiB * 1024);
        const test::RunResult r = test::Run("/bin/sh", {"-c", script, FILTERHOST_EXE, Path(c.name), Path(c.output)});
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(QFileInfo(Path(c.output)).size() > 0) << c.output;
        QFile::remove(Path(c.output));
    }
#endif
}

// Runs filterhost with its output thrown away; its exit status and the peak
// of its resident memory in KiB, from its own resource use.
[[maybe_unused]] std::pair<int, long> RunMeasured(const QStringList &arguments)
{
    std::vector<std::string> strings{FILTERHOST_EXE, "--no-progress"};
    for (const QString &a : arguments)
        strings.push_back(QFile::encodeName(a).toStdString());
    std::vector<char *> argv;
    for (std::string &a : strings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {-1, 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// Every conversion among PNG, BMP, RAS and PPM holds the picture once: its
// peak memory exceeds that of the same conversion of an 8 x 8 picture by the
// bitmap (and the transparency mask) and a few MiB, not by a second copy of
// the picture, as Qt's decoding (a QImage beside the bitmap) and its BMP
// writer (a 32-bit copy) held.
TEST_F(HostOutputs, EveryConversionHoldsThePictureOnce)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory counts as resident";
#else
    constexpr long kMarginKiB = 8 * 1024;
    // A 24-bit picture of 32 MiB and an RGBA one whose bitmap and mask take
    // 32 MiB, with their 8 x 8 twins.
    for (const auto &[name, width, height] : {std::tuple{"big", 4096, 2730}, std::tuple{"small", 8, 8}}) {
        Bytes ras = RasHeader(width, height, 24, 1, 0, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ras.insert(ras.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
        test::WriteFile(Path(QString(name) + ".ras"), ras);
        const int side = width == 8 ? 8 : 2896;
        QImage rgba(side, side, QImage::Format_ARGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                rgba.setPixel(x, y, qRgba(x, y, x + y, (x + y) % 5 ? 255 : 0));
        ASSERT_TRUE(rgba.save(Path(QString(name) + "-rgba.png")));
    }
    const long bigKiB = 4096L * 2730 * 3 / 1024;
    const long rgbaKiB = 2896L * 2896 * 4 / 1024;
    struct Case {
        const char *input; // "big" or "small" is put in front
        const char *output;
        long pictureKiB;
    };
    const Case cases[] = {
        // The first four make the inputs of the others.
        {".ras", ".ppm", bigKiB},
        {".ras", ".bmp", bigKiB},
        {".ras", ".png", bigKiB},
        {".ras", "-out.ras", bigKiB},
        {".ppm", "-out.ppm", bigKiB},
        {".ppm", "-out.bmp", bigKiB},
        {".ppm", "-out.png", bigKiB},
        {".ppm", "-out.ras", bigKiB},
        {".bmp", "-out.ppm", bigKiB},
        {".bmp", "-out.bmp", bigKiB},
        {".bmp", "-out.png", bigKiB},
        {".bmp", "-out.ras", bigKiB},
        {".png", "-out.ppm", bigKiB},
        {".png", "-out.bmp", bigKiB},
        {".png", "-out.png", bigKiB},
        {".png", "-out.ras", bigKiB},
        {"-rgba.png", "-rgba.ppm", rgbaKiB},
        {"-rgba.png", "-rgba.bmp", rgbaKiB},
        {"-rgba.png", "-rgba-out.png", rgbaKiB},
        {"-rgba.png", "-rgba.ras", rgbaKiB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        long peak[2] = {};
        for (int i = 0; i < 2; ++i) {
            const QString prefix = i ? "small" : "big";
            const auto [status, kib] = RunMeasured({"convert", Path(prefix + c.input), Path(prefix + c.output)});
            ASSERT_EQ(status, 0) << prefix.toStdString();
            peak[i] = kib;
        }
        EXPECT_LE(peak[0] - peak[1], c.pictureKiB + kMarginKiB) << "big " << peak[0] << " KiB, small " << peak[1];
        // The measure sees the picture at all.
        EXPECT_GE(peak[0] - peak[1], c.pictureKiB / 2) << "big " << peak[0] << " KiB, small " << peak[1];
    }
#endif
}

} // namespace
