/*
 * Is the program's entry point: it parses the options that precede a command, handles help and
 * version, and dispatches the rest to the named command. It then turns a failed write to standard
 * output into a failure status.
 */
#include "cli/commandline.h"
#include "cli/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

void printHelp()
{
    std::fputs(
        "Usage: mason COMMAND [ARGS...]\n"
        "The batch companion of the editors tilemason and spritemason, for build scripts.\n"
        "\n"
        "Runs one of the editors' file operations without a window; 'mason COMMAND --help'\n"
        "describes each command.\n"
        "\n"
        "Commands:\n",
        stdout);
    for (const mason::CommandEntry &entry : mason::commandList())
        std::printf("  %-15s %s\n", entry.name, entry.summary);
    std::fputs(
        "\n"
        "Options:\n"
        "  -h, --help      Shows this help and exits.\n"
        "  --version       Shows the version and exits.\n"
        "\n",
        stdout);
    std::fputs(mason::ExitStatusHelp, stdout);
}

int usageError(const std::string &reason)
{
    std::fprintf(stderr, "%s\n", mason::usageErrorLine("mason", reason).c_str());
    return mason::ExitUsage;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's own options come before the command; everything from the
    // command on is the command's.
    mason::OptionParser parser;
    // Parsing stops treating arguments as options once the command name appears, so a command's
    // own options reach it untouched.
    parser.setAfterPositional(mason::OptionParser::AfterPositional::Positional);
    const mason::CommandOption help({"h", "help"}, {});
    const mason::CommandOption version({"version"}, {});
    parser.addOptions({&help, &version});
    // argv[0] is the program's name and is skipped when present.
    if (!parser.parse(mason::Arguments(argv + (argc > 0 ? 1 : 0), argv + argc)))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        printHelp();
        return mason::ExitDone;
    }
    if (parser.isSet(version)) {
        std::printf("mason %s\n", MASON_VERSION);
        return mason::ExitDone;
    }
    mason::Arguments args = parser.positionalArguments();
    if (args.empty())
        return usageError("missing command");
    const std::string name = args.front();
    // The command name is removed, so each command sees only its own arguments.
    args.erase(args.begin());
    const mason::CommandEntry *command = mason::findCommand(name);
    if (!command)
        return usageError("unknown command '" + name + "'");
    const int status = command->run(args);
    // What a command printed must have reached standard output: a full disk
    // or a closed pipe is a failure, not a silent loss.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "mason: cannot write to standard output: %s\n", std::strerror(errno));
        return mason::ExitFailed;
    }
    return status;
}
