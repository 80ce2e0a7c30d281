#include "cli/commandline.h"
#include "cli/commands.h"

#include "sprite_editor/core/dialogs.h"
#include "sprite_editor/core/spritecexport.h"
#include "sprite_editor/core/spriteproject.h"
#include "sprite_editor/core/spriteprojectfile.h"

#include <cstdio>

using namespace spritemason;

namespace mason {

namespace {

// The argument every sprite command takes.
void addProjectArgument(CommandLine &commandLine, const char *name)
{
    commandLine.parser.addPositionalArgument(QString::fromUtf8(name),
                                             QStringLiteral("The sprite project file (.velk)."));
}

// Loads PROJECT or explains on stderr why it is not a usable project.
bool loadProject(SpriteProject &project, const QString &path)
{
    QString why;
    if (loadProjectFile(project, path, &why))
        return true;
    if (const std::optional<QString> other = otherFileKind(path, QStringLiteral("sprite project"))) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(*other));
        return false;
    }
    std::fprintf(stderr, "mason: cannot load sprite project %s: %s\n", qPrintable(path), qPrintable(why));
    return false;
}

} // namespace

int runSpriteNew(const QStringList &args)
{
    CommandLine commandLine("mason sprite-new [-o] OUT.velk",
                            "Writes the project spritemason starts with: no sprites, sprite memory zero,\n"
                            "the start-up palette.");
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The project file to write (- for standard output); the same "
                                                   "as OUT.velk without -o."),
                                    QStringLiteral("OUT.velk"));
    commandLine.parser.addOption(output);
    commandLine.parser.addPositionalArgument(QStringLiteral("OUT.velk"),
                                             QStringLiteral("The project file to write (- for standard output)."));
    if (const std::optional<int> status = commandLine.parse(args, 0, 1))
        return *status;
    const QStringList positional = commandLine.parser.positionalArguments();
    if (positional.isEmpty() && !commandLine.parser.isSet(output))
        return commandLine.usageError(QStringLiteral("missing argument OUT.velk"));
    if (!positional.isEmpty() && commandLine.parser.isSet(output))
        return commandLine.usageError(QStringLiteral("OUT.velk given twice (-o and argument)"));
    const QString path = positional.isEmpty() ? commandLine.parser.value(output) : positional.first();
    const SpriteProject project;
    if (path == u"-") {
        // Standard output is written directly; main checks that it took it.
        const QByteArray bytes = encodeProject(project);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        return 0;
    }
    QString why;
    if (!saveProjectFile(project, path, &why)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(path), qPrintable(why));
        return 1;
    }
    return 0;
}

int runSpriteToC(const QStringList &args)
{
    CommandLine commandLine("mason sprite-to-c PROJECT [--name NAME] [--folder DIR] [-o DIR/NAME] [--no-comments]",
                            "Writes DIR/NAME.h and DIR/NAME.c exactly as the editor's Export button does in\n"
                            "2D mapping (spaces and + - ( ) ? ! in NAME become _), and prints their names.");
    ExportSettings settings;
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("The export's name (default: %1).").arg(settings.name),
                                  QStringLiteral("NAME"), settings.name);
    const QCommandLineOption folder(QStringLiteral("folder"),
                                    QStringLiteral("The folder to write to (default: the current directory)."),
                                    QStringLiteral("DIR"), QStringLiteral("."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The folder and name in one: writes DIR/NAME.h and DIR/NAME.c."),
                                    QStringLiteral("DIR/NAME"));
    const QCommandLineOption noComments(QStringLiteral("no-comments"), QStringLiteral("Leaves out the comment lines."));
    commandLine.parser.addOptions({name, folder, output, noComments});
    addProjectArgument(commandLine, "PROJECT");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const QString projectPath = commandLine.parser.positionalArguments().first();
    settings.name = commandLine.parser.value(name);
    settings.folder = commandLine.parser.value(folder);
    if (commandLine.parser.isSet(output)) {
        if (commandLine.parser.isSet(name) || commandLine.parser.isSet(folder))
            return commandLine.usageError(
                QStringLiteral("-o gives the folder and the name; leave out --name and --folder"));
        const QString base = commandLine.parser.value(output);
        const qsizetype slash = base.lastIndexOf(u'/');
        settings.name = base.mid(slash + 1);
        settings.folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : base.left(slash);
        if (settings.name.isEmpty())
            return commandLine.usageError(QStringLiteral("-o needs a name after the folder"));
    }
    settings.comments = !commandLine.parser.isSet(noComments);
    if (settings.name.isEmpty() || settings.folder.isEmpty())
        return commandLine.usageError(QStringLiteral("--name and --folder need a value"));

    SpriteProject project;
    if (!loadProject(project, projectPath))
        return 1;
    ExportPaths paths;
    QString why;
    if (!saveExport(project, settings, &paths, &why, {projectPath})) {
        std::fprintf(stderr, "mason: cannot export to %s and %s: %s\n", qPrintable(paths.header),
                     qPrintable(paths.source), qPrintable(why));
        return 1;
    }
    std::printf("wrote %s and %s\n", qPrintable(paths.header), qPrintable(paths.source));
    return 0;
}

int runSpriteInfo(const QStringList &args)
{
    CommandLine commandLine("mason sprite-info PROJECT", "Prints one line for each sprite the project defines.");
    addProjectArgument(commandLine, "PROJECT");
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    SpriteProject project;
    if (!loadProject(project, commandLine.parser.positionalArguments().first()))
        return 1;
    bool any = false;
    for (int i = 0; i < SpriteCount; ++i) {
        const SpriteEntry &entry = project.entry(i);
        if (!entry.defined())
            continue;
        std::printf("sprite %d: size %s, depth %d, tile base %d, bank %d, blocks used %d\n", i,
                    qPrintable(sizeName(entry.shape, entry.size)), entry.is256 ? 256 : 16, entry.tileBase,
                    entry.paletteBank, BlocksUsed(entry));
        any = true;
    }
    if (!any)
        std::puts("no sprites defined");
    return 0;
}

} // namespace mason
