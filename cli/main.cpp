#include "commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

void usage(FILE *to)
{
    std::fputs(
        "usage: mason COMMAND [ARGS]    (mason COMMAND --help describes one command)\n"
        "       mason -h | --help | --version\n"
        "  map-to-c MAP [-o OUT.c]          write a map as a C array (tile size 8; -o - for standard output)\n"
        "  sprite-new OUT.velk              write the start-up sprite project (- for standard output)\n"
        "  sprite-to-c PROJECT [--name NAME] [--folder DIR] [--no-comments]\n"
        "                                   write NAME.h and NAME.c (2D mapping)\n"
        "  sprite-info PROJECT              list the defined sprites\n"
        "  sprite-import PROJECT PICTURE --area FIRST:LAST [options]\n"
        "                                   import a picture into a block rectangle\n"
        "  gba-bg INPUT... [options] -o OUTBASE\n"
        "                                   pictures and maps to Game Boy Advance tiles, palette and maps\n"
        "  gba-obj INPUT [options] -o OUTBASE\n"
        "                                   a sprite project or a picture of frames to Game Boy Advance sprites\n"
        "  map-to-tmx MAP [-o OUT.tmx]      write a map as a Tiled map (-o - for standard output)\n"
        "  tmx-to-map TMX [--layer NAME] [-o OUT.map]\n"
        "                                   write a layer of a Tiled map as a map\n",
        to);
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures are decoded with QImageReader, which needs no window system.
    QCoreApplication app(argc, argv);
    // The program's own options come before the command; everything from the
    // command on is the command's.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({help, version});
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(parser.errorText()));
        usage(stderr);
        return 2;
    }
    if (parser.isSet(help)) {
        usage(stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("mason %s\n", MASON_VERSION);
        return 0;
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        usage(stderr);
        return 2;
    }
    const std::map<QString, std::function<int(const QStringList &)>> commands = {
        {"map-to-c", mason::runMapToC},
        {"sprite-new", mason::runSpriteNew},
        {"sprite-to-c", mason::runSpriteToC},
        {"sprite-info", mason::runSpriteInfo},
        {"sprite-import", mason::runSpriteImport},
        {"gba-bg", mason::runGbaBg},
        {"gba-obj", mason::runGbaObj},
        {"map-to-tmx", mason::runMapToTmx},
        {"tmx-to-map", mason::runTmxToMap},
    };
    const QString name = args.takeFirst();
    auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "mason: unknown command '%s'\n", qPrintable(name));
        usage(stderr);
        return 2;
    }
    const int status = it->second(args);
    // What a command printed must have reached standard output: a full disk
    // or a closed pipe is a failure, not a silent loss.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "mason: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}
