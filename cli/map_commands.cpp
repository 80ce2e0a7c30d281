#include "cli/commandline.h"
#include "cli/commands.h"

#include "map_editor/core/cexport.h"
#include "map_editor/core/mapfile.h"
#include "common/savefile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace mason {

// Loads the map and its tile bitmap as the editor's Load does and writes what
// its Export to C writes at tile size 8. Without -o the file is the array name
// with ".c", beside the map.
int runMapToC(const QStringList &args)
{
    CommandLine commandLine("mason map-to-c MAP [-o OUT.c]",
                            "Loads a tilemason map and the tile sheet it names, as the editor's File > Load does,\n"
                            "and writes what its Export to C writes with 8x8 tiles: a const u8 array of the\n"
                            "tile numbers, one line per map row.");
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The C file to write (default: the map's name with .c, beside "
                                                   "the map; - for standard output)."),
                                    QStringLiteral("OUT.c"));
    commandLine.parser.addOption(output);
    commandLine.parser.addPositionalArgument(QStringLiteral("MAP"), QStringLiteral("The .map file."));
    if (const std::optional<int> status = commandLine.parse(args, 1))
        return *status;
    const QString mapPath = commandLine.parser.positionalArguments().first();
    QString outPath = commandLine.parser.value(output);

    QString error;
    const std::optional<tilemason::LoadedMap> map = tilemason::loadMapFile(mapPath, &error);
    if (!map) {
        if (const std::optional<QString> other = otherFileKind(mapPath, QStringLiteral("map"))) {
            std::fprintf(stderr, "mason: %s\n", qPrintable(*other));
            return ExitFailed;
        }
        std::fprintf(stderr, "mason: cannot read map %s: %s\n", qPrintable(mapPath), qPrintable(error));
        return 1;
    }
    tilemason::MapDefines state;
    tilemason::applyLoadedMap(state, *map);
    if (outPath.isEmpty()) {
        // Only the last component of the stored name: the output goes beside
        // the map whatever the map file says.
        const QString base = tilemason::exportFileBaseName(state.MapName);
        if (base.isEmpty()) {
            std::fprintf(stderr,
                         "mason: %s: the map name \"%s\" leaves no file name for the output; give one with -o\n",
                         qPrintable(mapPath), qPrintable(state.MapName));
            return 1;
        }
        outPath = QFileInfo(mapPath).dir().filePath(base + ".c");
    }
    if (const std::optional<QString> clash = findOutputClash({mapPath, map->file.tileFile}, {outPath})) {
        std::fprintf(stderr, "mason: %s\n", qPrintable(*clash));
        return 1;
    }
    if (outPath == "-") {
        // Standard output is written directly; main checks that it took it.
        const QByteArray text = tilemason::formatCExport(state);
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        return 0;
    }
    if (!tilemason::saveCExport(outPath, state, &error)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(outPath), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace mason
