#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mason {

// One option of a command line: its names (one letter for "-x", longer for
// "--name"), the line --help gives it, the name of its value (empty for a
// switch) and the values it has when it is not given.
struct CommandOption {
    std::vector<std::string> names;
    std::string description;
    std::string valueName;
    std::vector<std::string> defaultValues;

    CommandOption(std::vector<std::string> optionNames, std::string help, std::string value = {},
                  std::string defaultValue = {});

    // "-o" or "--output" of a name as the user types it.
    static std::string dashed(const std::string &name);
};

// The command-line grammar every program of the tool set has always had, and
// which its scripts, man pages and completions rely on:
//   --name VALUE, --name=VALUE    a long option (one-letter names too: --o)
//   -abc                          switches given together
//   -oVALUE, -o=VALUE, -o VALUE   a one-letter option with a value
//   --                            every later argument is positional
//   -                             a positional argument (standard input or output)
// An unknown option, a missing value or a value given to a switch makes the
// parse fail with a message such as "Unknown option 'x'."; the arguments
// after it are still read, so that every unknown name is reported at once.
class OptionParser {
public:
    // Whether an option after the first positional argument is an option
    // (commands) or a positional argument (mason itself: everything from the
    // command's name on belongs to the command).
    enum class AfterPositional { Options, Positional };

    void setAfterPositional(AfterPositional mode) { m_afterPositional = mode; }

    // Adds an option; --help lists them in the order they were added.
    void addOption(const CommandOption &option);
    void addOptions(std::initializer_list<const CommandOption *> options);
    // Adds a positional argument to the help's Arguments section.
    void addPositionalArgument(std::string name, std::string description);

    // Reads the arguments (without the program's name). False on an error,
    // whose message errorText() gives.
    bool parse(const std::vector<std::string> &args);
    std::string errorText() const;

    // Whether the option was given, under any of its names.
    bool isSet(const CommandOption &option) const;
    // Every value the option was given, under any of its names, in order;
    // its default values when it was given none.
    std::vector<std::string> values(const CommandOption &option) const;
    // The last of them, or an empty string.
    std::string value(const CommandOption &option) const;
    // The names the options were given under, in order, one for each time.
    const std::vector<std::string> &optionNames() const { return m_givenNames; }
    // How many values were given under any name of the option the name belongs to.
    std::size_t valueCount(const std::string &name) const;
    const std::vector<std::string> &positionalArguments() const { return m_positional; }

    // The lines of --help's Options and Arguments sections: each name in a
    // column one wider than the longest of both sections (at most 50), the
    // description beside it, wrapped to 79 columns.
    std::string optionsHelp() const;
    std::string argumentsHelp() const;

private:
    struct Argument {
        std::string name;
        std::string description;
    };

    int indexOf(const std::string &name) const;
    std::size_t nameColumnWidth() const;
    bool registerName(const std::string &name);
    bool takeValue(const std::string &name, const std::string &argument, std::size_t *next,
                   const std::vector<std::string> &args);

    std::vector<CommandOption> m_options;
    std::vector<Argument> m_arguments;
    AfterPositional m_afterPositional = AfterPositional::Options;
    // The state of the last parse.
    std::vector<std::vector<std::string>> m_values; // for each option
    std::vector<std::string> m_givenNames;
    std::vector<std::string> m_unknownNames;
    std::vector<std::string> m_positional;
    std::string m_error;
};

// One entry of a help section: the names in their column, the description
// beside them, wrapped as the whole tool set's help is.
std::string helpEntry(const std::string &names, std::size_t nameWidth, std::string_view description);

} // namespace mason
