#include "commands.h"

#include "core/spritecexport.h"
#include "core/spritemessages.h"
#include "core/spriteprojectfile.h"
#include "core/spriteproject.h"

#include <cstdio>

using namespace spritemason;

namespace mason {

namespace {

int usageError(const char *text)
{
    std::fprintf(stderr, "mason: %s\n", text);
    return 2;
}

// Loads PROJECT or explains on stderr why it is not a usable project.
bool loadProject(SpriteProject &project, const QString &path)
{
    QString why;
    if (LoadProjectFile(project, path, &why))
        return true;
    std::fprintf(stderr, "mason: cannot load sprite project %s: %s\n", qPrintable(path), qPrintable(why));
    return false;
}

} // namespace

int runSpriteNew(const QStringList &args)
{
    if (args.size() != 1 || (args.first().startsWith(u'-') && args.first() != u"-"))
        return usageError("usage: mason sprite-new OUT.velk");
    const SpriteProject project;
    if (args.first() == u"-") {
        // Standard output is written directly; main checks that it took it.
        const QByteArray bytes = EncodeProject(project);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        return 0;
    }
    QString why;
    if (!SaveProjectFile(project, args.first(), &why)) {
        std::fprintf(stderr, "mason: cannot write %s: %s\n", qPrintable(args.first()), qPrintable(why));
        return 1;
    }
    return 0;
}

int runSpriteToC(const QStringList &args)
{
    static const char usage[] = "usage: mason sprite-to-c PROJECT [--name NAME] [--folder DIR] [--no-comments]";
    QString projectPath;
    ExportSettings settings;
    settings.folder = QStringLiteral(".");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if ((arg == u"--name" || arg == u"--folder") && i + 1 < args.size()) {
            (arg == u"--name" ? settings.name : settings.folder) = args[++i];
        } else if (arg == u"--no-comments") {
            settings.comments = false;
        } else if (!arg.startsWith(u'-') && projectPath.isEmpty()) {
            projectPath = arg;
        } else {
            return usageError(usage);
        }
    }
    if (projectPath.isEmpty() || settings.name.isEmpty() || settings.folder.isEmpty())
        return usageError(usage);

    SpriteProject project;
    if (!loadProject(project, projectPath))
        return 1;
    ExportPaths paths;
    QString why;
    if (!WriteExport(project, settings, &paths, &why)) {
        std::fprintf(stderr, "mason: cannot export to %s and %s: %s\n", qPrintable(paths.header),
                     qPrintable(paths.source), qPrintable(why));
        return 1;
    }
    std::printf("wrote %s and %s\n", qPrintable(paths.header), qPrintable(paths.source));
    return 0;
}

int runSpriteInfo(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(u'-'))
        return usageError("usage: mason sprite-info PROJECT");
    SpriteProject project;
    if (!loadProject(project, args.first()))
        return 1;
    for (int i = 0; i < SpriteCount; ++i) {
        const SpriteEntry &entry = project.entry(i);
        if (!entry.defined())
            continue;
        std::printf("sprite %d: size %s, depth %d, tile base %d, bank %d, blocks used %d\n", i,
                    qPrintable(SizeName(entry.shape, entry.size)), entry.is256 ? 256 : 16, entry.tileBase,
                    entry.paletteBank, BlocksUsed(entry));
    }
    return 0;
}

} // namespace mason
