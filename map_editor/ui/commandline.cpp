#include "commandline.h"

#include <QCommandLineParser>

namespace tilemason {

namespace {

const QString Usage = QStringLiteral("usage: tilemason [options] [LEVEL.map]");

} // namespace

CommandLineRequest ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The tile map editor. With a map file it starts with that map "
                       "loaded, as File > Load does."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Shows the program's version."));
    parser.addOptions({help, version});
    parser.addPositionalArgument(QStringLiteral("LEVEL.map"), QStringLiteral("A map file saved by tilemason."),
                                 QStringLiteral("[LEVEL.map]"));

    CommandLineRequest request;
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        // Qt's first line names the executable as it was started.
        const QString qtText = parser.helpText();
        request.action = CommandLineRequest::Action::Help;
        request.text = Usage + qtText.mid(qtText.indexOf(u'\n'));
    } else if (parsed && parser.isSet(version)) {
        request.action = CommandLineRequest::Action::Version;
        request.text = QStringLiteral("tilemason %1\n").arg(QStringLiteral(MASON_VERSION));
    } else if (!parsed || parser.positionalArguments().size() > 1) {
        request.action = CommandLineRequest::Action::UsageError;
        request.text = QStringLiteral("tilemason: %1\n%2\n")
                           .arg(parsed ? QStringLiteral("more than one map file") : parser.errorText(), Usage);
    } else if (!parser.positionalArguments().isEmpty()) {
        request.mapFile = parser.positionalArguments().first();
    }
    return request;
}

} // namespace tilemason
