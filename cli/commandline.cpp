/*
 * Gives every mason command its shared command-line handling. CommandLine wraps an OptionParser:
 * the command registers its own options on `parser`, then calls parse, which appends -h/--help and
 * --version, runs the parser and checks repeated options and the positional count. parse returns
 * an exit status when the command must stop, and nothing when it may run. helpText assembles the
 * usage line, the summary found through findCommand, the description, the parser's argument and
 * option help, and ExitStatusHelp. The free helpers read decimal ints, print usage and failure
 * lines on standard error, build default output paths, and write output files only after checking
 * them for clashes.
 */
#include "cli/commandline.h"
#include "cli/commands.h"

#include "gba/inputs.h"

#include <algorithm>
#include <cstdio>

namespace mason {

const char *const ExitStatusHelp
    = "Exit status:\n"
      "  0  done\n"
      "  1  a file could not be read, converted or written\n"
      "  2  usage error\n";

CommandLine::CommandLine(const char *usage, const char *description)
    : m_usage(usage), m_description(description), m_help({"h", "help"}, "Shows this help and exits."),
      m_version({"version"}, "Shows the version and exits.")
{
    // "mason map-to-c" of "mason map-to-c MAP [-o OUT.c]".
    const std::size_t first = m_usage.find(' ');
    // When the usage has no space, npos is carried through so substr keeps the whole string. For
    // "mason map-to-c MAP [-o OUT.c]", first is 5 and second is 14, so m_program is "mason
    // map-to-c".
    const std::size_t second = first == std::string::npos ? first : m_usage.find(' ', first + 1);
    m_program = m_usage.substr(0, second);
}

void CommandLine::allowRepeated(const CommandOption &option)
{
    // Both names of the option are stored, so the repeat check in parse lets either name repeat.
    m_repeatable.insert(m_repeatable.end(), option.names.begin(), option.names.end());
}

std::string CommandLine::helpText() const
{
    // The summary is the line mason --help gives the command; the sections
    // follow in the order of the convention.
    const std::string name = m_program.substr(std::min(m_program.size(), m_program.find(' ') + 1));
    const CommandEntry *entry = findCommand(name);
    std::string text = "Usage: " + m_usage + '\n';
    // The summary line appears only for a name that commandList knows.
    if (entry)
        text += std::string(entry->summary) + '\n';
    text += '\n' + m_description + '\n';
    const std::string arguments = parser.argumentsHelp();
    if (!arguments.empty())
        text += "\nArguments:\n" + arguments;
    text += "\nOptions:\n" + parser.optionsHelp();
    text += '\n';
    text += ExitStatusHelp;
    return text;
}

std::optional<int> decimalInt(std::string_view text)
{
    // The blanks are space and the characters '\t' through '\r': tab, newline, vertical tab, form
    // feed and carriage return.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // An empty text, a text of blanks only, or a lone sign gives nothing.
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Digits stop once past 2147483648, so long long never overflows, while "-2147483648" can
        // still get through. The positive limit is checked after the sign is applied.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // "2147483648" is refused here, but "-2147483648" passes as the lowest int.
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string usageErrorLine(std::string_view program, std::string_view reason)
{
    // The parser's reasons end with a full stop; ours do not.
    if (reason.ends_with('.'))
        reason.remove_suffix(1);
    std::string line(program);
    line += ": ";
    line += reason;
    line += " (try '";
    line += program;
    line += " --help')";
    return line;
}

int CommandLine::usageError(std::string_view reason) const
{
    std::fprintf(stderr, "%s\n", usageErrorLine(m_program, reason).c_str());
    return ExitUsage;
}

std::optional<int> CommandLine::parse(const Arguments &args, std::size_t positionals)
{
    // Exactly `positionals` arguments: both the fewest and the most are that number.
    return parse(args, positionals, static_cast<std::ptrdiff_t>(positionals));
}

std::optional<int> CommandLine::parse(const Arguments &args, std::size_t fewest, std::ptrdiff_t most)
{
    // -h, --help and --version close every option list, after the command's own.
    parser.addOptions({&m_help, &m_version});
    if (!parser.parse(args))
        return usageError(parser.errorText());
    // Help is checked before version, so help wins when both are given. Both are checked only
    // after the parser accepted everything.
    if (parser.isSet(m_help)) {
        std::fputs(helpText().c_str(), stdout);
        return ExitDone;
    }
    if (parser.isSet(m_version)) {
        std::printf("mason %s\n", MASON_VERSION);
        return ExitDone;
    }
    // An option with two names (-o, --output) keeps one list of values for
    // both, so a value given under each name counts twice too.
    const std::vector<std::string> &given = parser.optionNames();
    // Each given name that is not repeatable must occur once in the list and carry at most one
    // value.
    for (const std::string &name : given) {
        if (std::find(m_repeatable.begin(), m_repeatable.end(), name) != m_repeatable.end())
            continue;
        if (std::count(given.begin(), given.end(), name) > 1 || parser.valueCount(name) > 1)
            return usageError("option '" + name + "' given more than once");
    }
    const std::size_t count = parser.positionalArguments().size();
    if (count < fewest)
        return usageError("missing argument");
    // A negative `most` means there is no upper bound.
    if (most >= 0 && count > static_cast<std::size_t>(most))
        return usageError("too many arguments");
    return std::nullopt;
}

int failure(std::string_view reason)
{
    // %.*s is used because a string_view need not end with a null character.
    std::fprintf(stderr, "mason: %.*s\n", static_cast<int>(reason.size()), reason.data());
    return ExitFailed;
}

int writeOutputs(const std::vector<std::string> &inputs, const std::vector<FileBytes> &files)
{
    std::vector<std::string> outputs;
    for (const FileBytes &file : files)
        outputs.push_back(file.path);
    // The clash check comes before any write, so a clash leaves every file untouched.
    if (const std::optional<std::string> clash = findOutputClash(inputs, outputs))
        return failure(*clash);
    Error error;
    std::string failed;
    if (!saveAllBytes(files, &error, &failed))
        return failure("cannot write " + failed + ": " + error);
    return ExitDone;
}

std::string pathBeside(const std::string &input, const std::string &fileName)
{
    const std::size_t slash = input.rfind('/');
    // With no slash the folder is "."; a slash at index 0 gives "/"; otherwise it is everything
    // before the last slash, so "d/castle.map" gives "d".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : input.substr(0, slash);
    // "d//castle.map" is in "d".
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Only the root folder "/" still ends with a slash here, so "/castle.map" gives "/castle.c"
    // and not "//castle.c".
    return folder.back() == '/' ? folder + fileName : folder + '/' + fileName;
}

std::string completeBaseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Without a dot, rfind gives npos and the whole name is kept. A name that starts with its only
    // dot, such as ".map", gives an empty string.
    return name.substr(0, name.rfind('.'));
}

int printOutput(ByteView bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return ExitDone;
}

int inputFailure(const std::string &path, std::string_view expected, std::string_view reason)
{
    // The message naming another known file kind takes precedence over the reader's own reason.
    if (const std::optional<std::string> other = gba::otherFileKind(path, expected))
        return failure(*other);
    return failure(reason);
}

} // namespace mason
