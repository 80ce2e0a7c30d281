#pragma once

#include <string>

namespace filterhost {

/// The lines every --help of filterhost and pnmfilter ends with, as mason's
/// do: the two options every program has and the exit statuses.
inline constexpr const char *kHelpClosing
    = "  -h, --help              Shows this help and exits.\n"
      "  --version               Shows the version and exits.\n"
      "\n"
      "Exit status:\n"
      "  0  done\n"
      "  1  a file could not be read, converted or written\n"
      "  2  usage error\n";

/// Walks a command line the way filterhost and pnmfilter read theirs: options
/// may stand before, between and after the other arguments, a long option's
/// value follows it ("--plugin-dir DIR") or an equals sign
/// ("--plugin-dir=DIR"), a short one's follows it ("-o OUT"), "--" ends the
/// options, and "-" alone is an argument (standard output).
class ArgumentReader {
public:
    ArgumentReader(int argc, char **argv) : m_argc(argc), m_argv(argv) {}

    /// Moves to the next argument; false after the last.
    bool Next();
    /// Whether the current argument is an option (and not "--" itself).
    bool IsOption() const { return m_isOption; }
    /// The current argument as given.
    const std::string &Argument() const { return m_argument; }
    /// The option's name without an "=value" part ("--plugin-dir", "-o").
    const std::string &Name() const { return m_name; }
    /// Whether the option carried its value after "=".
    bool HasInlineValue() const { return m_hasInlineValue; }
    /// The option's value: the part after "=", or else the next argument,
    /// which is then used up. False when there is none.
    bool TakeValue(std::string &value);
    /// The value of -o or --output into `output`: an empty string, or the
    /// usage error when the value is missing or an output was given before.
    std::string TakeOutput(std::string &output);

private:
    int m_argc;
    char **m_argv;
    int m_index = 0;
    bool m_optionsEnded = false;
    bool m_isOption = false;
    bool m_hasInlineValue = false;
    std::string m_argument;
    std::string m_name;
    std::string m_inlineValue;
    bool m_hasOutput = false;
};

} // namespace filterhost
