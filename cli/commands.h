#pragma once

#include "cli/commandline.h"

#include <string_view>
#include <vector>

namespace mason {

// Each runs one subcommand with the arguments after its name and returns the
// process exit status: 0 done, 1 a file could not be read or written, 2 usage.
int runMapToC(const Arguments &args);
int runSpriteNew(const Arguments &args);
int runSpriteToC(const Arguments &args);
int runSpriteInfo(const Arguments &args);
int runSpriteImport(const Arguments &args);
int runGbaBg(const Arguments &args);
int runGbaObj(const Arguments &args);
int runMapToTmx(const Arguments &args);
int runTmxToMap(const Arguments &args);

// One command of mason: its name, the one line mason --help and the
// command's own --help give it, and what runs it.
struct CommandEntry {
    const char *name;
    const char *summary;
    int (*run)(const Arguments &args);
};

// Every command, in the order mason --help lists them (commandlist.cpp). This
// list is the one place a command is added: mason --help, the man pages and
// the shell completion are made from it (a new command also gets its
// hand-written man page part, shell/man/mason-NAME.h2m).
const std::vector<CommandEntry> &commandList();

// The command of that name, or null.
const CommandEntry *findCommand(std::string_view name);

} // namespace mason
