#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

namespace mason {

// The exit statuses every mason command uses.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The exit status section every mason --help ends with.
extern const char *const ExitStatusHelp;

// What every mason command's command line shares: -h/--help and --version,
// exactly the given number of positional arguments, each option at most once,
// and one --help layout (usage line, one-line summary, description,
// arguments, options, exit statuses) that the man pages are made from.
class CommandLine {
public:
    // `usage` is the synopsis without "Usage: " ("mason map-to-c MAP [-o OUT.c]"),
    // `description` the sentences --help shows under the summary. The summary
    // is the one mason's own --help lists for the command.
    CommandLine(const char *usage, const char *description);

    QCommandLineParser parser;

    // The command's name as the messages give it ("mason map-to-c").
    QString program() const;

    // Parses the arguments after the command's name. Returns the exit status
    // when the command ends here: 0 after printing the help or the version on
    // standard output, 2 after a usage error (one line on standard error);
    // nothing when the command may run.
    std::optional<int> parse(const QStringList &args, qsizetype positionals);

    // The same for a command that takes `fewest` or more positional
    // arguments (any number when `most` is negative).
    std::optional<int> parse(const QStringList &args, qsizetype fewest, qsizetype most);

    // Lets `option` be given several times (every other option is refused
    // when given twice); its values are then read with parser.values().
    void allowRepeated(const QCommandLineOption &option);

    // The text --help prints.
    QString helpText() const;

    // Prints the reason and where help is, as one line on standard error;
    // returns 2.
    int usageError(const QString &reason) const;

private:
    QString m_usage;
    QString m_program;
    QCommandLineOption m_help;
    QStringList m_repeatable;
    QCommandLineOption m_version;
};

// One usage error line of any mason program: "PROGRAM: REASON (try 'PROGRAM --help')".
QString usageErrorLine(const QString &program, const QString &reason);

// Why a file the command could not read is another known kind of file: "F
// is a sprite project, not a map", told from its first bytes (and a map's
// text). `expected` is the noun the command reads ("map", "sprite project",
// "picture"). Nothing when the kind is unknown or is the expected one.
std::optional<QString> otherFileKind(const QString &path, const QString &expected);

} // namespace mason
