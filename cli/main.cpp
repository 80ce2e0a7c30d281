#include "commands.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

void usage(FILE *to)
{
    std::fputs("usage: mason COMMAND [ARGS]\n"
               "  map-to-c MAP [-o OUT.c]          write a map as a C array (tile size 8; -o - for standard output)\n"
               "  sprite-new OUT.velk              write the start-up sprite project (- for standard output)\n"
               "  sprite-to-c PROJECT [--name NAME] [--folder DIR] [--no-comments]\n"
               "                                   write NAME.h and NAME.c (2D mapping)\n"
               "  sprite-info PROJECT              list the defined sprites\n",
               to);
}

} // namespace

int main(int argc, char **argv)
{
    // Pictures are decoded with QImageReader, which needs no window system.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const std::map<QString, std::function<int(const QStringList &)>> commands = {
        {"map-to-c", mason::runMapToC},
        {"sprite-new", mason::runSpriteNew},
        {"sprite-to-c", mason::runSpriteToC},
        {"sprite-info", mason::runSpriteInfo},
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
