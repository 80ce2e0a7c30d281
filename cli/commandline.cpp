#include "commandline.h"

#include <cstdio>

namespace mason {

CommandLine::CommandLine(const char *usage, const char *description)
    : m_usage(QString::fromUtf8(usage)),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."))
{
    parser.setApplicationDescription(QString::fromUtf8(description));
    parser.addOption(m_help);
}

void CommandLine::allowRepeated(const QCommandLineOption &option)
{
    m_repeatable += option.names();
}

QString CommandLine::helpText() const
{
    // Qt's first line names the executable as started; ours names the command.
    const QString qtText = parser.helpText();
    return QStringLiteral("usage: ") + m_usage + qtText.mid(qtText.indexOf(u'\n'));
}

int CommandLine::usageError(const QString &reason) const
{
    std::fprintf(stderr, "mason: %s\nusage: %s\n", qPrintable(reason), qPrintable(m_usage));
    return 2;
}

std::optional<int> CommandLine::parse(const QStringList &args, qsizetype positionals)
{
    return parse(args, positionals, positionals);
}

std::optional<int> CommandLine::parse(const QStringList &args, qsizetype fewest, qsizetype most)
{
    // The first entry stands for the program, as QCommandLineParser expects.
    if (!parser.parse(QStringList{QStringLiteral("mason")} + args))
        return usageError(parser.errorText());
    if (parser.isSet(m_help)) {
        std::fputs(qPrintable(helpText()), stdout);
        return 0;
    }
    // An option with two names (-o, --output) keeps one list of values for
    // both, so a value given under each name counts twice too.
    for (const QString &name : parser.optionNames()) {
        if (m_repeatable.contains(name))
            continue;
        if (parser.optionNames().count(name) > 1 || parser.values(name).size() > 1)
            return usageError(QStringLiteral("option '%1' given more than once").arg(name));
    }
    const qsizetype given = parser.positionalArguments().size();
    if (given < fewest)
        return usageError(QStringLiteral("missing argument"));
    if (most >= 0 && given > most)
        return usageError(QStringLiteral("too many arguments"));
    return std::nullopt;
}

} // namespace mason
