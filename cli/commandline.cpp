#include "cli/commandline.h"
#include "cli/commands.h"

#include "map_editor/core/mapfile.h"

#include <QFile>

#include <cstdio>

namespace mason {

const char *const ExitStatusHelp
    = "Exit status:\n"
      "  0  done\n"
      "  1  a file could not be read, converted or written\n"
      "  2  usage error\n";

namespace {

// The block of Qt's help text under `heading` ("Options:"), without the
// heading, or an empty string.
QString qtHelpSection(const QString &text, const QString &heading)
{
    const qsizetype start = text.indexOf(u'\n' + heading + u'\n');
    if (start < 0)
        return {};
    const qsizetype from = start + heading.size() + 2;
    const qsizetype end = text.indexOf(QStringLiteral("\n\n"), from);
    return text.mid(from, end < 0 ? -1 : end - from + 1);
}

} // namespace

CommandLine::CommandLine(const char *usage, const char *description)
    : m_usage(QString::fromUtf8(usage)),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and exits.")),
      m_version(QStringLiteral("version"), QStringLiteral("Shows the version and exits."))
{
    // "mason map-to-c" of "mason map-to-c MAP [-o OUT.c]".
    const QStringList words = m_usage.split(u' ');
    m_program = words.mid(0, 2).join(u' ');
    parser.setApplicationDescription(QString::fromUtf8(description));
}

QString CommandLine::program() const
{
    return m_program;
}

void CommandLine::allowRepeated(const QCommandLineOption &option)
{
    m_repeatable += option.names();
}

QString CommandLine::helpText() const
{
    // The summary is the line mason --help gives the command; the sections
    // are Qt's, in the order of the convention.
    const QString qtText = parser.helpText();
    const CommandEntry *entry = findCommand(m_program.section(u' ', 1, 1));
    QString text = QStringLiteral("Usage: ") + m_usage + u'\n';
    if (entry)
        text += QString::fromUtf8(entry->summary) + u'\n';
    text += u'\n' + parser.applicationDescription() + u'\n';
    const QString arguments = qtHelpSection(qtText, QStringLiteral("Arguments:"));
    if (!arguments.isEmpty())
        text += QStringLiteral("\nArguments:\n") + arguments;
    text += QStringLiteral("\nOptions:\n") + qtHelpSection(qtText, QStringLiteral("Options:"));
    text += u'\n' + QString::fromUtf8(ExitStatusHelp);
    return text;
}

QString usageErrorLine(const QString &program, const QString &reason)
{
    QString why = reason;
    // Qt's reasons end with a full stop; ours do not.
    if (why.endsWith(u'.'))
        why.chop(1);
    return QStringLiteral("%1: %2 (try '%1 --help')").arg(program, why);
}

int CommandLine::usageError(const QString &reason) const
{
    std::fprintf(stderr, "%s\n", qPrintable(usageErrorLine(m_program, reason)));
    return ExitUsage;
}

std::optional<int> CommandLine::parse(const QStringList &args, qsizetype positionals)
{
    return parse(args, positionals, positionals);
}

std::optional<int> CommandLine::parse(const QStringList &args, qsizetype fewest, qsizetype most)
{
    // -h, --help and --version close every option list, after the command's own.
    parser.addOption(m_help);
    parser.addOption(m_version);
    // The first entry stands for the program, as QCommandLineParser expects.
    if (!parser.parse(QStringList{QStringLiteral("mason")} + args))
        return usageError(parser.errorText());
    if (parser.isSet(m_help)) {
        std::fputs(qPrintable(helpText()), stdout);
        return ExitDone;
    }
    if (parser.isSet(m_version)) {
        std::printf("mason %s\n", MASON_VERSION);
        return ExitDone;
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

std::optional<QString> otherFileKind(const QString &path, const QString &expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray head = file.read(32);
    file.close();
    // The kinds every mason command reads or writes, told by their first bytes.
    const struct {
        const char *signature;
        qsizetype length;
        const char *kind;
    } signatures[] = {
        {"VELK Sprite Project", 19, "a sprite project"},
        {"\x89PNG\r\n\x1a\n", 8, "a PNG picture"},
        {"GIF87a", 6, "a GIF picture"},
        {"GIF89a", 6, "a GIF picture"},
        {"\xFF\xD8\xFF", 3, "a JPEG picture"},
        {"BM", 2, "a BMP picture"},
        {"\x59\xA6\x6A\x95", 4, "a RAS picture"},
    };
    std::optional<QString> kind;
    for (const auto &s : signatures) {
        if (head.startsWith(QByteArray(s.signature, s.length))) {
            kind = QString::fromLatin1(s.kind);
            break;
        }
    }
    // A map is text; it is one when the map reader takes it.
    if (!kind && expected != u"map") {
        QString ignored;
        if (tilemason::loadMapFileData(path, &ignored))
            kind = QStringLiteral("a tilemason map");
    }
    if (!kind || kind->endsWith(u' ' + expected))
        return std::nullopt;
    return QStringLiteral("%1 is %2, not a %3").arg(path, *kind, expected);
}

} // namespace mason
