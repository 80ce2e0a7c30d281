// gbaframecheck: compares a frame of the console (as gbarun saves it) with
// the frame the editors' own code draws for the same scene, pixel for pixel.
// It prints the number of differing pixels; when there are any, it writes the
// expected frame, the actual one and a picture of the difference.

#include "tools/console/sceneframe.h"

#include "common/qtpicture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

// Reads "X,Y" with blanks allowed around each number: " 12, -3" gives (12, -3). "1,2,3", "12" or
// "a,3" give nothing, as does any value outside the ranges below.
std::optional<QPoint> parsePoint(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okX = false, okY = false;
    const int x = parts[0].trimmed().toInt(&okX);
    const int y = parts[1].trimmed().toInt(&okY);
    // The console's registers: 9 bits of scroll or sprite x, 8 of sprite y.
    if (!okX || !okY || x < -512 || x > 511 || y < -256 || y > 511)
        return std::nullopt;
    return QPoint(x, y);
}

// The reader's reason, with the file's name where it does not give it.
QString namingFile(const QString &path, const QString &reason)
{
    // The reason is used as it stands when it already holds the path, so the name is not printed
    // twice.
    return reason.contains(path) ? reason : QStringLiteral("%1: %2").arg(path, reason);
}

// Prints the message and the full help to standard error. Every usage fault exits with 2.
int usageError(const QCommandLineParser &parser, const QString &message)
{
    std::fprintf(stderr, "gbaframecheck: %s\n%s", qPrintable(message), qPrintable(parser.helpText()));
    return 2;
}

} // namespace

// Exits 0 when the frames match or for --help, and 2 on a usage fault. It exits 1 when a file
// cannot be read or written, the scene cannot be drawn, or the frames differ.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Compares a console frame with the frame the editors draw for the scene.");
    parser.addHelpOption();
    const QCommandLineOption map("map", "The background: a tilemason map.", "MAP");
    const QCommandLineOption scroll("scroll", "The background's scroll position.", "X,Y", "0,0");
    const QCommandLineOption picture("picture", "A picture as a second background, in front of the map.", "PICTURE");
    const QCommandLineOption pictureScroll("picture-scroll", "The picture's scroll position.", "X,Y", "0,0");
    const QCommandLineOption sprites("sprites", "The sprites: a spritemason project.", "PROJECT");
    const QCommandLineOption spriteAt("sprite-at", "The screen position of the next defined sprite (repeated).", "X,Y");
    const QCommandLineOption failures("failures",
                                      "Where to write expected.png, actual.png and difference.png "
                                      "when the frames differ (default: the current directory).",
                                      "DIR", ".");
    parser.addOptions({map, scroll, picture, pictureScroll, sprites, spriteAt, failures});
    parser.addPositionalArgument("FRAME", "The console's frame (240 x 160).");
    if (!parser.parse(app.arguments()))
        return usageError(parser, parser.errorText());
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    // --map is the only scene file required. --picture and --sprites may stay empty, and
    // drawSceneFrame then leaves those layers out.
    if (parser.positionalArguments().size() != 1 || !parser.isSet(map))
        return usageError(parser, "a frame and --map are needed");

    console::Scene scene;
    scene.map = parser.value(map);
    scene.sprites = parser.value(sprites);
    const std::optional<QPoint> scrollPoint = parsePoint(parser.value(scroll));
    if (!scrollPoint)
        return usageError(parser, "--scroll takes X,Y");
    scene.scroll = *scrollPoint;
    scene.picture = parser.value(picture);
    const std::optional<QPoint> pictureScrollPoint = parsePoint(parser.value(pictureScroll));
    if (!pictureScrollPoint)
        return usageError(parser, "--picture-scroll takes X,Y");
    scene.pictureScroll = *pictureScrollPoint;
    // Each --sprite-at is kept in the order given, and the first bad one stops the program.
    for (const QString &value : parser.values(spriteAt)) {
        const std::optional<QPoint> at = parsePoint(value);
        if (!at)
            return usageError(parser, QStringLiteral("--sprite-at takes X,Y, not %1").arg(value));
        scene.spritePositions.push_back(*at);
    }

    const QString framePath = parser.positionalArguments().first();
    mason::PictureLimits limits;
    // A frame of another size still loads, up to 1024 pixels on a side; compareFrames then counts
    // the pixels outside either frame as differing.
    limits.maxSide = 1024;
    const mason::QtPicture actual = mason::loadQtPicture(framePath, limits);
    if (actual.fault != mason::PictureFault::None) {
        std::fprintf(stderr, "gbaframecheck: %s\n", qPrintable(namingFile(framePath, actual.error)));
        return 1;
    }
    mason::Error error;
    // drawSceneFrame fills error with the first fault it meets in the map, the picture or the
    // sprite project.
    const std::optional<QImage> expected = console::drawSceneFrame(scene, &error);
    if (!expected) {
        std::fprintf(stderr, "gbaframecheck: %s\n", error.c_str());
        return 1;
    }

    const console::FrameComparison comparison = console::compareFrames(*expected, actual.image);
    std::printf("%lld differing pixels\n", comparison.differing);
    if (comparison.differing == 0)
        return 0;
    // Files are written only on a mismatch. The names are fixed, so each run overwrites the
    // previous run's pictures in that directory.
    const QDir directory(parser.value(failures));
    const QList<std::pair<QString, QImage>> pictures
        = {{"expected.png", *expected}, {"actual.png", actual.image}, {"difference.png", comparison.difference}};
    for (const auto &[name, picture] : pictures) {
        mason::Error reason;
        // The path goes through the platform's file-name encoding. The first picture that cannot
        // be written stops the rest, and those already written stay.
        if (!mason::saveImage(QFile::encodeName(directory.filePath(name)).toStdString(), picture, "PNG", &reason)) {
            std::fprintf(stderr, "gbaframecheck: cannot write %s: %s\n", qPrintable(directory.filePath(name)),
                         reason.c_str());
            return 1;
        }
    }
    std::printf("wrote %s, %s and %s\n", qPrintable(directory.filePath("expected.png")),
                qPrintable(directory.filePath("actual.png")), qPrintable(directory.filePath("difference.png")));
    // A mismatch exits 1 even after the pictures are written, so scripts see it as a failure.
    return 1;
}
