/*
 * Carries out the sprite-new, sprite-to-c and sprite-info commands. Each builds a CommandLine with
 * its options and arguments, lets it parse and handle errors and --help, then does its work on a
 * SpriteProject. sprite-to-c and sprite-info read their project through loadProject, which reports
 * an unreadable file itself, so they only return ExitFailed. Results come back as the exit status
 * that the helpers return or as ExitDone.
 */
#include "cli/commandline.h"
#include "cli/commands.h"

#include "common/text.h"
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spritehardware.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <cstdio>

using namespace spritemason;

namespace mason {

namespace {

// The argument every sprite command takes.
void addProjectArgument(CommandLine &commandLine, const char *name)
{
    commandLine.parser.addPositionalArgument(name, "The sprite project file (.velk).");
}

// Loads PROJECT or explains on stderr why it is not a usable project.
bool loadProject(SpriteProject &project, const std::string &path)
{
    Error why;
    // On failure the message is "cannot load sprite project PATH: reason"; inputFailure's status
    // is dropped and the caller returns ExitFailed.
    if (loadProjectFile(project, path, &why))
        return true;
    inputFailure(path, "sprite project", concat("cannot load sprite project ", path, ": ", why));
    return false;
}

} // namespace

int runSpriteNew(const Arguments &args)
{
    CommandLine commandLine("mason sprite-new [-o] OUT.velk",
                            "Writes the project spritemason starts with: no sprites, sprite memory zero,\n"
                            "the start-up palette.");
    const CommandOption output({"o", "output"},
                               "The project file to write (- for standard output); the same as OUT.velk without -o.",
                               "OUT.velk");
    commandLine.parser.addOption(output);
    commandLine.parser.addPositionalArgument("OUT.velk", "The project file to write (- for standard output).");
    if (const std::optional<int> status = commandLine.parse(args, 0, 1))
        return *status;
    const std::vector<std::string> &positional = commandLine.parser.positionalArguments();
    // The path may come from -o or from OUT.velk; these two checks accept exactly one of them.
    if (positional.empty() && !commandLine.parser.isSet(output))
        return commandLine.usageError("missing argument OUT.velk");
    if (!positional.empty() && commandLine.parser.isSet(output))
        return commandLine.usageError("OUT.velk given twice (-o and argument)");
    const std::string path = positional.empty() ? commandLine.parser.value(output) : positional.front();
    // A default-constructed project is what the editor starts with; it goes to standard output for
    // "-".
    const SpriteProject project;
    if (path == "-")
        return printOutput(encodeProject(project));
    // No inputs are named, since nothing is read.
    return writeOutputs({}, {{path, encodeProject(project)}});
}

int runSpriteToC(const Arguments &args)
{
    CommandLine commandLine("mason sprite-to-c PROJECT [--name NAME] [--folder DIR] [-o DIR/NAME] [--no-comments]",
                            "Writes DIR/NAME.h and DIR/NAME.c exactly as the editor's Export button does in\n"
                            "2D mapping (spaces and + - ( ) ? ! in NAME become _), and prints their names.");
    ExportSettings settings;
    // The default name appears both in the help text and as the option's default value, so they
    // cannot disagree.
    const CommandOption name({"name"}, concat("The export's name (default: ", settings.name, ")."), "NAME",
                             settings.name);
    const CommandOption folder({"folder"}, "The folder to write to (default: the current directory).", "DIR", ".");
    const CommandOption output({"o", "output"}, "The folder and name in one: writes DIR/NAME.h and DIR/NAME.c.",
                               "DIR/NAME");
    const CommandOption noComments({"no-comments"}, "Leaves out the comment lines.");
    commandLine.parser.addOptions({&name, &folder, &output, &noComments});
    addProjectArgument(commandLine, "PROJECT");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const std::string projectPath = commandLine.parser.positionalArguments().front();
    settings.name = commandLine.parser.value(name);
    settings.folder = commandLine.parser.value(folder);
    // -o is split at its last slash: "out/gfx/hero" gives folder "out/gfx" and name "hero",
    // "/hero" gives "/" and "hero", "hero" gives "." and "hero", and "out/" leaves an empty name,
    // which is refused.
    if (commandLine.parser.isSet(output)) {
        if (commandLine.parser.isSet(name) || commandLine.parser.isSet(folder))
            return commandLine.usageError("-o gives the folder and the name; leave out --name and --folder");
        const std::string base = commandLine.parser.value(output);
        const std::size_t slash = base.rfind('/');
        settings.name = slash == std::string::npos ? base : base.substr(slash + 1);
        settings.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : base.substr(0, slash);
        if (settings.name.empty())
            return commandLine.usageError("-o needs a name after the folder");
    }
    settings.comments = !commandLine.parser.isSet(noComments);
    // An empty value such as --name= or --folder= ends up here.
    if (settings.name.empty() || settings.folder.empty())
        return commandLine.usageError("--name and --folder need a value");

    SpriteProject project;
    if (!loadProject(project, projectPath))
        return ExitFailed;
    ExportPaths paths;
    Error why;
    if (!saveExport(project, settings, &paths, &why, {projectPath}))
        return failure(concat("cannot export to ", paths.header, " and ", paths.source, ": ", why));
    // Printed only after both files are written.
    std::printf("wrote %s and %s\n", paths.header.c_str(), paths.source.c_str());
    return ExitDone;
}

int runSpriteInfo(const Arguments &args)
{
    CommandLine commandLine("mason sprite-info PROJECT", "Prints one line for each sprite the project defines.");
    addProjectArgument(commandLine, "PROJECT");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    SpriteProject project;
    if (!loadProject(project, commandLine.parser.positionalArguments().front()))
        return ExitFailed;
    bool any = false;
    // Walks every slot up to SpriteCount and prints only the defined ones, keeping their slot
    // numbers; depth prints as 256 or 16 from is256.
    for (int i = 0; i < SpriteCount; ++i) {
        const SpriteEntry &entry = project.entry(i);
        if (!entry.defined())
            continue;
        std::printf("sprite %d: size %s, depth %d, tile base %d, bank %d, blocks used %d\n", i,
                    sizeName(entry.shape, entry.size).c_str(), entry.is256 ? 256 : 16, entry.tileBase,
                    entry.paletteBank, BlocksUsed(entry));
        any = true;
    }
    // Without this line a project with no sprites would print nothing.
    if (!any)
        std::puts("no sprites defined");
    return ExitDone;
}

} // namespace mason
