#include "commands.h"
#include "commandline.h"

#include "core/cexport.h"
#include "core/mapfile.h"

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
                            "and writes what its Export to C writes with 8x8 tiles.");
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The C file to write (default: the map's name with .c, beside "
                                                   "the map)."),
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
        std::fprintf(stderr, "mason: cannot read map %s: %s\n", qPrintable(mapPath), qPrintable(error));
        return 1;
    }
    tilemason::MapDefines state;
    tilemason::applyLoadedMap(state, *map);
    if (outPath.isEmpty())
        outPath = QFileInfo(mapPath).dir().filePath(tilemason::exportBaseName(state.MapName) + ".c");
    if (!tilemason::saveCExport(outPath, state, &error)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(outPath), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace mason
