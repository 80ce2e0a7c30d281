#pragma once

#include "cli/optionparser.h"

#include "common/savefile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mason {

// The exit statuses every mason command uses.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The exit status section every mason --help ends with.
extern const char *const ExitStatusHelp;

// The arguments of a command, after its name.
using Arguments = std::vector<std::string>;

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

    OptionParser parser;

    // The command's name as the messages give it ("mason map-to-c").
    const std::string &program() const { return m_program; }

    // Parses the arguments after the command's name. Returns the exit status
    // when the command ends here: 0 after printing the help or the version on
    // standard output, 2 after a usage error (one line on standard error);
    // nothing when the command may run.
    std::optional<int> parse(const Arguments &args, std::size_t positionals);

    // The same for a command that takes `fewest` or more positional
    // arguments (any number when `most` is negative).
    std::optional<int> parse(const Arguments &args, std::size_t fewest, std::ptrdiff_t most);

    // Lets `option` be given several times (every other option is refused
    // when given twice); its values are then read with parser.values().
    void allowRepeated(const CommandOption &option);

    // The text --help prints.
    std::string helpText() const;

    // Prints the reason and where help is, as one line on standard error;
    // returns 2.
    int usageError(std::string_view reason) const;

private:
    std::string m_usage;
    std::string m_description;
    std::string m_program;
    CommandOption m_help;
    CommandOption m_version;
    std::vector<std::string> m_repeatable;
};

// A decimal int as the commands have always read numbers: blanks before and
// after it are ignored, a sign may lead; nothing for anything else or a
// number past int's range.
std::optional<int> decimalInt(std::string_view text);

// One usage error line of any mason program: "PROGRAM: REASON (try 'PROGRAM --help')".
std::string usageErrorLine(std::string_view program, std::string_view reason);

// The one way a command fails once its command line is good: "mason:
// REASON" on standard error. Returns 1.
int failure(std::string_view reason);

// The one way a command writes its files: refused, before anything is
// written, when an output is one of the inputs or another output; otherwise
// every file written together ("-" is standard output, written directly).
// Prints the reason of a failure. Returns the exit status.
int writeOutputs(const std::vector<std::string> &inputs, const std::vector<FileBytes> &files);

// Where a command writes by default: the file name in the input's folder,
// "./castle.c" for "castle.map" and "d/castle.c" for "d/castle.map".
std::string pathBeside(const std::string &input, const std::string &fileName);

// A path's file name without its last extension: "x.y" of "d/x.y.map".
std::string completeBaseName(const std::string &path);

// What map-to-c and sprite-new print when their output is "-": the bytes go
// to standard output through the same buffer as every printed line, which
// mason checks once the command is done ("cannot write to standard output").
// Returns 0.
int printOutput(ByteView bytes);

// What every command says of an input it cannot read: "mason: F is a
// sprite project, not a map" when the file is of another known kind (see
// gba::otherFileKind), otherwise "mason: REASON". Returns 1.
int inputFailure(const std::string &path, std::string_view expected, std::string_view reason);

} // namespace mason
