// mason sprite-import: the sprite editor's picture import without a window.
#include "commands.h"

#include "sprite_editor/core/spritearea.h"
#include "sprite_editor/core/spriteimport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

using namespace spritemason;

namespace mason {

namespace {

const char kUsage[]
    = "usage: mason sprite-import PROJECT PICTURE --area FIRST:LAST [--depth 16|256] [--bank B]\n"
      "         [--start S] [--colours N] [--scale [--keep-aspect]] [--x X] [--y Y]\n"
      "         [--overwrite] [-o OUT.velk] [--preview OUT.png]\n"
      "  --area FIRST:LAST  top-left and bottom-right block (0..1023; row = index / 32,\n"
      "                     column = index % 32); 256 colours take whole block pairs\n"
      "  --depth 16|256     colour depth of the import (default 16)\n"
      "  --bank B           selected palette bank 0..15 (default 0; 16 colours only)\n"
      "  --start S          first palette index, 1..15 or 1..255 (default 1)\n"
      "  --colours N        colours to use, 1..16-S or 1..256-S (default the largest)\n"
      "  --scale            scale the picture to the area (default: crop)\n"
      "  --keep-aspect      with --scale: keep the picture's aspect ratio\n"
      "  --x X, --y Y       crop offsets in picture pixels, from the left and up from\n"
      "                     the bottom, 0..picture side - area side (default 0)\n"
      "  --overwrite        import over defined sprites of the same depth\n"
      "  -o OUT.velk        write the result there (default: PROJECT itself)\n"
      "  --preview OUT.png  also write the preview picture\n";

int usageError(const QString &why)
{
    std::fprintf(stderr, "mason: %s\n%s", qPrintable(why), kUsage);
    return 2;
}

int failure(const QString &why)
{
    std::fprintf(stderr, "mason: %s\n", qPrintable(why));
    return 1;
}

// A whole decimal number (an optional minus sign and digits only).
std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace() || text.front() == u'+')
        return std::nullopt;
    return value;
}

struct Options {
    QString project;
    QString picture;
    std::optional<int> first;
    std::optional<int> last;
    int depth = 16;
    int bank = 0;
    std::optional<int> start;
    std::optional<int> colours;
    bool scale = false;
    bool keepAspect = false;
    std::optional<int> x;
    std::optional<int> y;
    bool overwrite = false;
    QString output;
    QString preview;
};

// Parses the arguments; an error text for a usage error.
std::optional<QString> parse(const QStringList &args, Options &options)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        auto value = [&]() { return args[++i]; };
        auto integer = [&](std::optional<int> &into, int minimum, int maximum) -> std::optional<QString> {
            if (!hasValue)
                return arg + QStringLiteral(" needs a value");
            const QString text = value();
            into = number(text);
            if (!into || *into < minimum || *into > maximum)
                return QStringLiteral("%1 takes %2..%3, not '%4'").arg(arg).arg(minimum).arg(maximum).arg(text);
            return std::nullopt;
        };
        std::optional<QString> error;
        if (arg == u"--area") {
            if (!hasValue)
                return QStringLiteral("--area needs FIRST:LAST");
            const QString text = value();
            const QStringList corners = text.split(u':');
            if (corners.size() == 2) {
                options.first = number(corners[0]);
                options.last = number(corners[1]);
            }
            if (!options.first || !options.last)
                return QStringLiteral("--area takes FIRST:LAST, not '%1'").arg(text);
        } else if (arg == u"--depth") {
            std::optional<int> depth;
            error = integer(depth, 16, 256);
            if (!error && *depth != 16 && *depth != 256)
                error = QStringLiteral("--depth takes 16 or 256");
            if (depth)
                options.depth = *depth;
        } else if (arg == u"--bank") {
            std::optional<int> bank;
            error = integer(bank, 0, 15);
            options.bank = bank.value_or(0);
        } else if (arg == u"--start") {
            error = integer(options.start, 1, 255);
        } else if (arg == u"--colours") {
            error = integer(options.colours, 1, 255);
        } else if (arg == u"--x") {
            error = integer(options.x, 0, MaxPictureSide);
        } else if (arg == u"--y") {
            error = integer(options.y, 0, MaxPictureSide);
        } else if (arg == u"--scale") {
            options.scale = true;
        } else if (arg == u"--keep-aspect") {
            options.keepAspect = true;
        } else if (arg == u"--overwrite") {
            options.overwrite = true;
        } else if (arg == u"-o" || arg == u"--preview") {
            if (!hasValue)
                return arg + QStringLiteral(" needs a file name");
            (arg == u"-o" ? options.output : options.preview) = value();
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            return QStringLiteral("unknown option '%1'").arg(arg);
        } else {
            positional << arg;
        }
        if (error)
            return error;
    }
    if (positional.size() != 2)
        return QStringLiteral("give one PROJECT and one PICTURE");
    options.project = positional[0];
    options.picture = positional[1];
    if (!options.first)
        return QStringLiteral("--area FIRST:LAST is required");
    if (options.keepAspect && !options.scale)
        return QStringLiteral("--keep-aspect needs --scale");
    if (options.scale && (options.x || options.y))
        return QStringLiteral("--x and --y are crop offsets; they do not go with --scale");
    const bool depth256 = options.depth == 256;
    if (options.output.isEmpty())
        options.output = options.project;
    if (!MakeImportRequest(*options.first, *options.last, depth256))
        return QStringLiteral("--area %1:%2 is not a rectangle of the grid from top-left to bottom-right%3")
            .arg(*options.first)
            .arg(*options.last)
            .arg(depth256 ? QStringLiteral(" of whole block pairs (FIRST on an even column, LAST on an odd one)")
                          : QString());
    const SpinRange starts = StartIndexRange(depth256);
    if (options.start && *options.start != starts.clamp(*options.start))
        return QStringLiteral("--start takes %1..%2 with %3 colours")
            .arg(starts.minimum)
            .arg(starts.maximum)
            .arg(options.depth);
    const SpinRange counts = ColourCountRange(depth256, options.start.value_or(1));
    if (options.colours && *options.colours != counts.clamp(*options.colours))
        return QStringLiteral("--colours takes %1..%2 here").arg(counts.minimum).arg(counts.maximum);
    return std::nullopt;
}

// Holds off interrupting signals while output files are written and
// committed, so that an interruption never leaves a temporary file behind:
// the signal arrives once every file is committed or removed.
class SignalHold {
public:
    SignalHold()
    {
        sigset_t hold;
        sigemptyset(&hold);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&hold, signal);
        sigprocmask(SIG_BLOCK, &hold, &m_previous);
    }
    ~SignalHold() { sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalHold(const SignalHold &) = delete;
    SignalHold &operator=(const SignalHold &) = delete;

private:
    sigset_t m_previous;
};

// An output written completely before it replaces anything: a regular (or
// new) file through a temporary file in its directory, flushed and checked
// before the commit; a device or FIFO directly at the commit.
class Output {
public:
    Output(QString path, QByteArray bytes) : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

    bool prepare(QString *why)
    {
        const QFileInfo info(m_path);
        if (info.exists() && !info.isFile() && !info.isDir())
            return true;
        m_file = std::make_unique<QSaveFile>(m_path);
        if (!m_file->open(QIODevice::WriteOnly) || m_file->write(m_bytes) != m_bytes.size() || !m_file->flush()) {
            *why = m_file->errorString();
            m_file->cancelWriting();
            return false;
        }
        return true;
    }

    bool commit(QString *why)
    {
        if (m_file) {
            if (!m_file->commit()) {
                *why = m_file->errorString();
                return false;
            }
            return true;
        }
        QFile direct(m_path);
        if (!direct.open(QIODevice::WriteOnly) || direct.write(m_bytes) != m_bytes.size() || !direct.flush()) {
            *why = direct.errorString();
            return false;
        }
        return true;
    }

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QByteArray m_bytes;
    std::unique_ptr<QSaveFile> m_file;
};

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int runSpriteImport(const QStringList &args)
{
    if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    Options options;
    if (const auto error = parse(args, options))
        return usageError(*error);
    const bool depth256 = options.depth == 256;
    const ImportRequest request = *MakeImportRequest(*options.first, *options.last, depth256);

    SpriteProject project;
    QString why;
    if (!LoadProjectFile(project, options.project, &why))
        return failure(QStringLiteral("cannot load sprite project %1: %2").arg(options.project, why));
    const PictureRead read = ReadPicture(options.picture);
    if (read.fault != PictureFault::None)
        return failure(QStringLiteral("cannot read picture %1: %2").arg(options.picture, read.reason));

    const SpinRange xs = OffsetRange(read.picture.width(), request.width());
    const SpinRange ys = OffsetRange(read.picture.height(), request.height());
    if (options.x.value_or(0) > xs.maximum || options.y.value_or(0) > ys.maximum)
        return usageError(QStringLiteral("with a %1x%2 picture and a %3x%4 area, --x takes 0..%5 and --y 0..%6")
                              .arg(read.picture.width())
                              .arg(read.picture.height())
                              .arg(request.width())
                              .arg(request.height())
                              .arg(xs.maximum)
                              .arg(ys.maximum));

    const int check = ImportRectangleCheck(project, AreaRectangle{request.first, request.last}, depth256);
    if (check == 0)
        return failure(QStringLiteral("%1: the area %2:%3 overlaps a sprite of the other colour depth")
                           .arg(options.project)
                           .arg(request.first)
                           .arg(request.last));
    if (check < 0 && !options.overwrite)
        return failure(QStringLiteral("%1: the area %2:%3 overlaps defined sprites (--overwrite imports over them)")
                           .arg(options.project)
                           .arg(request.first)
                           .arg(request.last));

    project.setCreationDepth256(depth256);
    project.SelectColour(options.bank * 16 + 7);
    ImportSettings settings;
    settings.mode = options.scale ? PlacementMode::Scale : PlacementMode::Crop;
    settings.keepAspect = options.keepAspect;
    settings.offsetX = options.x.value_or(0);
    settings.offsetY = options.y.value_or(0);
    settings.startIndex = options.start.value_or(1);
    settings.colours = options.colours.value_or(ColourCountRange(depth256, settings.startIndex).maximum);
    const auto outcome = ImportPicture(project, request, read.picture, settings);
    if (!outcome)
        return failure(QStringLiteral("%1: the import did not run").arg(options.project));

    // The preview first: when the project cannot be written, it stays as it was.
    std::vector<Output> outputs;
    if (!options.preview.isEmpty())
        outputs.emplace_back(options.preview, pngBytes(outcome->rendering.preview));
    outputs.emplace_back(options.output, EncodeProject(project));
    {
        const SignalHold hold;
        for (Output &output : outputs) {
            if (!output.prepare(&why))
                return failure(QStringLiteral("cannot write %1: %2").arg(output.path(), why));
        }
        for (Output &output : outputs) {
            if (!output.commit(&why))
                return failure(QStringLiteral("cannot write %1: %2").arg(output.path(), why));
        }
    }
    std::printf("%s\n", qPrintable(ImportSummary(*outcome)));
    if (std::fflush(stdout) != 0)
        return failure(QStringLiteral("cannot write to standard output"));
    return 0;
}

} // namespace mason
