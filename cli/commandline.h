#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

namespace mason {

// What every mason command's command line shares: -h/--help, exactly the
// given number of positional arguments, each option at most once.
class CommandLine {
public:
    // `usage` is the one-line synopsis ("mason map-to-c MAP [-o OUT.c]"),
    // `description` the sentences --help shows under it.
    CommandLine(const char *usage, const char *description);

    QCommandLineParser parser;

    // Parses the arguments after the command's name. Returns the exit status
    // when the command ends here: 0 after printing the help on standard
    // output, 2 after a usage error (the reason and the usage line on standard
    // error); nothing when the command may run.
    std::optional<int> parse(const QStringList &args, qsizetype positionals);

    // The same for a command that takes `fewest` or more positional
    // arguments (any number when `most` is negative).
    std::optional<int> parse(const QStringList &args, qsizetype fewest, qsizetype most);

    // Lets `option` be given several times (every other option is refused
    // when given twice); its values are then read with parser.values().
    void allowRepeated(const QCommandLineOption &option);

    // The text --help prints.
    QString helpText() const;

    // Prints the reason and the usage line on standard error; returns 2.
    int usageError(const QString &reason) const;

private:
    QString m_usage;
    QCommandLineOption m_help;
    QStringList m_repeatable;
};

} // namespace mason
