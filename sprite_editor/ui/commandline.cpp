#include "commandline.h"

#include "core/spritewindow.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace spritemason {

bool AsksOnlyForText(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "--help-all" || argument == "-v"
            || argument == "--version")
            return true;
    }
    return false;
}

CommandLine ParseCommandLine(QCoreApplication &application)
{
    QCoreApplication::setApplicationName(QStringLiteral("spritemason"));
    QCoreApplication::setApplicationVersion(aboutVersionLine().mid(QStringLiteral("Version ").size()));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sprite editor for Game Boy Advance hardware sprites."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A sprite project (.velk) to load at start."),
                                 QStringLiteral("[FILE]"));
    parser.process(application);
    CommandLine line;
    if (!parser.positionalArguments().isEmpty())
        line.file = parser.positionalArguments().constFirst();
    return line;
}

} // namespace spritemason
