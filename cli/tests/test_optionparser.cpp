// mason's option parser against the rules every script and man page of the
// tool set was written for, which are those of Qt's QCommandLineParser: the
// same option sets and command lines go through both, and everything a
// command reads back (success, the error's text, the values, the names given,
// the positional arguments) and the lines --help lists must be the same.
#include "cli/commandline.h"
#include "cli/optionparser.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QStringList>

#include <string>
#include <vector>

namespace {

// Converts from UTF-8, the reverse of stdList, so that each parser gets the same text.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::vector<std::string> stdList(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &item : list)
        out.push_back(item.toStdString());
    return out;
}

// Qt's help text is the usage, the description, "Options:" and its lines,
// and, when there are arguments, an empty line, "Arguments:" and theirs.
std::string qtOptions(const QString &text)
{
    // Finds "\nOptions:\n", which is ten characters long, so the options text starts ten past it.
    // It runs up to the following "\nArguments:\n", or to the end when there is none. The last
    // option line keeps its line end, because the blank line's newline is the one the search
    // string includes.
    const qsizetype from = text.indexOf(QStringLiteral("\nOptions:\n"));
    if (from < 0)
        return {};
    const qsizetype start = from + 10;
    const qsizetype arguments = text.indexOf(QStringLiteral("\nArguments:\n"), start);
    return text.mid(start, arguments < 0 ? -1 : arguments - start).toStdString();
}

std::string qtArguments(const QString &text)
{
    // Everything after the twelve-character "\nArguments:\n", or an empty string when the command
    // declares no arguments.
    const qsizetype from = text.indexOf(QStringLiteral("\nArguments:\n"));
    return from < 0 ? std::string() : text.mid(from + 12).toStdString();
}

// One command's options, plus its positional arguments as name and description pairs, fed in the
// same way to both parsers.
struct Grammar {
    std::vector<mason::CommandOption> options;
    std::vector<std::pair<std::string, std::string>> arguments;
};

// A command's options as both parsers take them.
struct Parsers {
    // positionalAfterFirst makes both parsers read every argument after the first positional one
    // as positional.
    explicit Parsers(const Grammar &grammar, bool positionalAfterFirst = false)
    {
        if (positionalAfterFirst) {
            ours.setAfterPositional(mason::OptionParser::AfterPositional::Positional);
            qt.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
        }
        for (const mason::CommandOption &option : grammar.options) {
            ours.addOption(option);
            QStringList names;
            for (const std::string &name : option.names)
                names << q(name);
            // The same names, description, value name and defaults go to Qt, so a difference in
            // results comes from the parsing.
            QCommandLineOption qtOption(names, q(option.description), q(option.valueName));
            QStringList defaults;
            for (const std::string &value : option.defaultValues)
                defaults << q(value);
            qtOption.setDefaultValues(defaults);
            qt.addOption(qtOption);
        }
        for (const auto &[name, description] : grammar.arguments) {
            ours.addPositionalArgument(name, description);
            qt.addPositionalArgument(q(name), q(description));
        }
    }
    mason::OptionParser ours;
    QCommandLineParser qt;
};

// The set has an option with both a short and a long name that takes a value, flags that can be
// bundled, a repeatable valued option, an option with a default value, and a single-letter valued
// option that can meet bundles.
const Grammar commandGrammar{
    {
        {{"o", "output"}, "The file to write.", "OUT"},
        {{"q", "quiet"}, "Print nothing."},
        {{"v"}, "More."},
        {{"layer"}, "A layer (repeatable).", "NAME"},
        {{"name"}, "The name.", "NAME", "gba-sprites"},
        {{"x"}, "A column.", "X"},
    },
    {{"INPUT", "The input."}},
};

} // namespace

TEST(OptionParser, ReadsCommandLinesAsQtsParserDoes)
{
    // Each line probes a rule: attached and "=" values, missing values, bundles ending in a valued
    // option, values given to flags, unknown options, "--" ending the options, a lone "-",
    // repeats, and values that look like options.
    const std::vector<std::vector<std::string>> commandLines = {
        {},
        {"a.map"},
        {"a.map", "b.map", "c"},
        {"a.map", "-o", "out.c"},
        {"-oout.c", "a.map"},
        {"-o=out.c"},
        {"--output=out.c"},
        {"--output", "out.c"},
        {"--output=", "a"},
        {"--o", "out.c"},
        {"-o", "a.c", "--output", "b.c"},
        {"-o"},
        {"a.map", "--output"},
        {"--output", "--quiet"},
        {"-qv"},
        {"-qvo", "x"},
        {"-qvox"},
        {"-vq=1"},
        {"--quiet=1"},
        {"-q", "-q"},
        {"--quiet", "-q", "a"},
        {"--bogus"},
        {"--bogus", "--other", "a"},
        {"-xyz"},
        {"-abc"},
        {"-a=5"},
        {"-\xC3\xA9"},
        {"--=x"},
        {"--"},
        {"--", "-o", "--quiet"},
        {"a", "--", "--", "b"},
        {"-"},
        {"-", "-o", "-"},
        {"--layer", "a", "--layer", "b", "--layer=c"},
        {"--name"},
        {"--name", "other", "p"},
        {"--bogus", "a", "--output"},
        {"-qo", "--bogus"},
        {"---x"},
        {"--output=a=b"},
        {"-x", "-5"},
        {"-x-5"},
        {"p", "-q", "r"},
    };
    for (const bool positionalAfterFirst : {false, true}) {
        for (const std::vector<std::string> &args : commandLines) {
            std::string line;
            for (const std::string &arg : args)
                line += '[' + arg + ']';
            SCOPED_TRACE(line + (positionalAfterFirst ? " (positional after the first)" : ""));
            Parsers parsers(commandGrammar, positionalAfterFirst);
            // Qt's parse takes the program name first; ours takes the arguments alone.
            QStringList qtArgs{"mason"};
            for (const std::string &arg : args)
                qtArgs << q(arg);
            const bool ok = parsers.ours.parse(args);
            // ASSERT stops the whole test at the first line where the two disagree on success,
            // since the comparisons after it would be between different states.
            ASSERT_EQ(ok, parsers.qt.parse(qtArgs));
            EXPECT_EQ(parsers.ours.errorText(), parsers.qt.errorText().toStdString());
            // After a failure, only the error text is compared.
            if (!ok)
                continue;
            EXPECT_EQ(parsers.ours.positionalArguments(), stdList(parsers.qt.positionalArguments()));
            EXPECT_EQ(parsers.ours.optionNames(), stdList(parsers.qt.optionNames()));
            for (const mason::CommandOption &option : commandGrammar.options) {
                for (const std::string &name : option.names) {
                    // Qt is asked by each of the option's names and ours by the option itself, so
                    // -o and --output must both match.
                    EXPECT_EQ(parsers.ours.isSet(option), parsers.qt.isSet(q(name))) << name;
                    EXPECT_EQ(parsers.ours.values(option), stdList(parsers.qt.values(q(name)))) << name;
                    EXPECT_EQ(parsers.ours.value(option), parsers.qt.value(q(name)).toStdString()) << name;
                    // The values given, without the defaults.
                    const qsizetype given = parsers.qt.isSet(q(name)) ? parsers.qt.values(q(name)).size() : 0;
                    EXPECT_EQ(parsers.ours.valueCount(name), static_cast<std::size_t>(given)) << name;
                }
            }
        }
    }
}

TEST(OptionParser, LaysOutHelpAsQtsParserDoes)
{
    // A single word of 90 letters, with no space at which it could be broken.
    const std::string word(90, 'w');
    const std::string sentence
        = "A description long enough to be wrapped over several lines of the help, with words of different "
          "lengths that fall on the wrapping column in different places, and a few more to be sure.";
    // The grammars have long descriptions that wrap, empty ones, embedded and trailing newlines,
    // leading blanks and tabs, and names longer than the column.
    const Grammar grammars[] = {
        commandGrammar,
        {{{{"o", "output"}, sentence, "OUTBASE"}, {{"q"}, ""}, {{"quiet"}, "Short."}},
         {{"INPUT", sentence}, {"MORE", ""}}},
        {{{{"a"}, "Line one.\nLine two,\n indented.\n\nAfter a blank line.", "V"},
          {{"b"}, word},
          {{"c"}, "x " + word + " y"},
          {{"d"}, sentence + "\n"},
          {{"e"}, "end\nX"},
          {{"f"}, "\t tab and spaces  \n  "}},
         {}},
        // A name longer than the column goes on over the following lines.
        {{{{std::string(60, 'n'), "m"}, sentence, "VALUE"}, {{std::string(120, 'k')}, ""}, {{"z"}, "Zed."}},
         {{std::string(55, 'A'), sentence}}},
    };
    for (const Grammar &grammar : grammars) {
        Parsers parsers(grammar);
        const QString qtText = parsers.qt.helpText();
        // Ours produces the two sections separately, so Qt's full help is cut into the same two
        // sections for the comparison.
        EXPECT_EQ(parsers.ours.optionsHelp(), qtOptions(qtText));
        EXPECT_EQ(parsers.ours.argumentsHelp(), qtArguments(qtText));
    }
}

// The numbers of the options were read with Qt's toInt: blanks around the
// number and a sign are allowed, anything else is not.
TEST(OptionParser, ReadsDecimalNumbersAsQtDid)
{
    // The texts include the 32-bit limits and one past each, blanks on either side, lone signs,
    // hexadecimal and exponent forms, a leading zero, doubled signs and non-ASCII bytes.
    const char *texts[]
        = {"0",           "15",         "-0",         "+3",          " 3",          "3 ",  "\t7\n", " +3",
           "-2147483648", "2147483647", "2147483648", "-2147483649", "99999999999", "",    " ",     "+",
           "-",           "0x3",        "3 4",        "1e3",         "03",          "--3", "+-3",   "\xD9\xA3"};
    for (const char *text : texts) {
        bool ok = false;
        // Base 10 is given explicitly, so "0x3" and "03" are read the way Qt reads decimals.
        const int value = QString::fromUtf8(text).toInt(&ok, 10);
        const std::optional<int> ours = mason::decimalInt(text);
        EXPECT_EQ(ours.has_value(), ok) << '[' << text << ']';
        // Values are compared only where both accept the text.
        if (ours && ok) {
            EXPECT_EQ(*ours, value) << '[' << text << ']';
        }
    }
}

TEST(OptionParser, UsageErrorLinesDropTheParsersFullStop)
{
    // A single trailing full stop is dropped before the hint is added, so "ends with two.." keeps
    // one full stop.
    const struct {
        const char *reason;
        const char *line;
    } cases[] = {
        {"Unknown option 'x'.", "mason gba-bg: Unknown option 'x' (try 'mason gba-bg --help')"},
        {"missing argument", "mason gba-bg: missing argument (try 'mason gba-bg --help')"},
        {"ends with two..", "mason gba-bg: ends with two. (try 'mason gba-bg --help')"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mason::usageErrorLine("mason gba-bg", c.reason), c.line);
}
