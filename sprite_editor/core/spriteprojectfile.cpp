#include "sprite_editor/core/spriteprojectfile.h"

#include "sprite_editor/core/dialogs.h"
#include "common/picturereader.h"
#include "common/savefile.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace spritemason {

namespace {

// "VELK Sprite Project\r\n" and its terminating zero byte.
constexpr char kHeader[] = "VELK Sprite Project\r\n";
constexpr qsizetype kHeaderBytes = sizeof(kHeader); // 22, with the zero
constexpr unsigned char kFixedBytes[4] = {0x1A, 0x00, 0x01, 0x01};

void putLittle16(QByteArray &out, std::uint16_t value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void putLittle32(QByteArray &out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((bits >> shift) & 0xFF));
}

std::uint16_t little16(const unsigned char *at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::int32_t little32(const unsigned char *at)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
        | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Why a stored entry cannot be used, or an empty string. Unused entries
// keep whatever their fields last held and are accepted as they are.
QString entryProblem(const SpriteEntry &entry)
{
    if (entry.shape < -1 || entry.shape > 2)
        return QStringLiteral("shape %1 is not -1, 0, 1 or 2").arg(entry.shape);
    if (!entry.defined())
        return {};
    if (entry.size < 0 || entry.size > 3)
        return QStringLiteral("size %1 is not 0 to 3").arg(entry.size);
    if (entry.tileBase < 0 || entry.tileBase >= BlockCount)
        return QStringLiteral("tile base %1 is not 0 to 1023").arg(entry.tileBase);
    if (entry.is256 != 0 && entry.is256 != 1)
        return QStringLiteral("colour depth flag %1 is not 0 or 1").arg(entry.is256);
    if (entry.paletteBank < 0 || entry.paletteBank > 15)
        return QStringLiteral("palette bank %1 is not 0 to 15").arg(entry.paletteBank);
    const auto footprint = entryFootprint(entry);
    if (!footprint || !footprintInGrid(*footprint))
        return QStringLiteral("its blocks reach past row 31 or column 31");
    return {};
}

} // namespace

QByteArray encodeProject(const SpriteProject &project)
{
    QByteArray out;
    out.reserve(ProjectFileSize);
    out.append(kHeader, kHeaderBytes);
    out.append(reinterpret_cast<const char *>(kFixedBytes), sizeof kFixedBytes);
    out.append(reinterpret_cast<const char *>(project.tileStore().data()), TileStoreBytes);
    for (std::uint16_t colour : project.palette())
        putLittle16(out, colour);
    for (const SpriteEntry &entry : project.spriteTable()) {
        putLittle32(out, entry.size);
        putLittle32(out, entry.shape);
        putLittle32(out, entry.tileBase);
        putLittle32(out, entry.is256);
        putLittle32(out, entry.paletteBank);
    }
    return out;
}

std::optional<ProjectImage> decodeProject(QByteArrayView bytes, QString *error)
{
    if (bytes.size() != ProjectFileSize) {
        setError(error,
                 QStringLiteral("the file is %1 bytes long; a sprite project is %2 bytes")
                     .arg(bytes.size())
                     .arg(ProjectFileSize));
        return std::nullopt;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    if (std::memcmp(data, kHeader, kHeaderBytes) != 0) {
        setError(error, QStringLiteral("the file does not start with the sprite project header"));
        return std::nullopt;
    }
    ProjectImage image;
    std::memcpy(image.tiles.data(), data + ProjectTilesOffset, TileStoreBytes);
    for (int i = 0; i < PaletteSize; ++i)
        image.palette[static_cast<std::size_t>(i)] = little16(data + ProjectPaletteOffset + 2 * i);
    for (int i = 0; i < SpriteCount; ++i) {
        const unsigned char *record = data + ProjectTableOffset + ProjectRecordBytes * i;
        SpriteEntry &entry = image.table[static_cast<std::size_t>(i)];
        entry.size = little32(record);
        entry.shape = little32(record + 4);
        entry.tileBase = little32(record + 8);
        entry.is256 = little32(record + 12);
        entry.paletteBank = little32(record + 16);
        const QString problem = entryProblem(entry);
        if (!problem.isEmpty()) {
            setError(error, QStringLiteral("sprite %1: %2").arg(i).arg(problem));
            return std::nullopt;
        }
    }
    return image;
}

bool saveProjectFile(const SpriteProject &project, const QString &path, QString *error)
{
    return mason::saveBytes(path, encodeProject(project), error);
}

bool loadProjectFile(SpriteProject &project, const QString &path, QString *error)
{
    QFile file;
    QString reason;
    if (!mason::openInputFile(file, path, &reason)) {
        setError(error, reason);
        return false;
    }
    // One byte more than a project tells a longer file apart without
    // reading (or allocating for) all of it.
    const QByteArray bytes = file.read(ProjectFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    if (bytes.size() > ProjectFileSize) {
        setError(error,
                 QStringLiteral("the file is longer than %1 bytes, the size of a sprite project").arg(ProjectFileSize));
        return false;
    }
    const auto image = decodeProject(bytes, error);
    if (!image)
        return false;
    project.replaceContents(image->tiles, image->palette, image->table);
    return true;
}

FileRequest projectFileRequest(bool forSaving)
{
    FileRequest request;
    request.defaultExtension = QStringLiteral("velk");
    request.startDirectory = QDir::homePath();
    request.defaultName = QStringLiteral("gba-sprite-project.velk");
    request.filters = {
        {QStringLiteral("Spritemason Sprite Project (*.velk)"), {QStringLiteral("*.velk")}},
        {QStringLiteral("Spritemason project (*.velt)"), {QStringLiteral("*.velt")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    request.confirmOverwrite = forSaving;
    return request;
}

std::optional<QString> saveProjectCommand(const SpriteProject &project, Dialogs &dialogs)
{
    const auto path = dialogs.saveFile(projectFileRequest(true));
    if (!path)
        return std::nullopt;
    if (!saveProjectFile(project, *path)) {
        dialogs.message(fileErrorMessage(QStringLiteral("Unable to Save to\r\nfile path:") + *path));
        return std::nullopt;
    }
    return path;
}

std::optional<QString> loadProjectCommand(SpriteProject &project, Dialogs &dialogs)
{
    const auto path = dialogs.openFile(projectFileRequest(false));
    if (!path || !loadProjectPath(project, dialogs, *path))
        return std::nullopt;
    return path;
}

bool loadProjectPath(SpriteProject &project, Dialogs &dialogs, const QString &path)
{
    // The message says why, as mason does: a short file, a wrong signature,
    // a file that cannot be opened.
    QString error;
    if (!loadProjectFile(project, path, &error)) {
        dialogs.message(fileErrorMessage(QStringLiteral("Unable to Load from\r\nfile path:") + path
                                         + QStringLiteral("\r\n") + error));
        return false;
    }
    return true;
}

QString projectNameForQuestion(const QString &projectPath)
{
    return projectPath.isEmpty() ? QStringLiteral("untitled") : projectPath;
}

bool saveChangesFirst(const SpriteProject &project, ProjectHistory &history, Dialogs &dialogs, QString &projectPath)
{
    if (!history.changed())
        return true;
    switch (dialogs.askToSaveChanges(projectNameForQuestion(projectPath), QStringLiteral("spritemason"))) {
    case MessageAnswer::Save:
        if (const std::optional<QString> saved = saveProjectCommand(project, dialogs)) {
            projectPath = *saved;
            history.markSaved();
            return true;
        }
        return false;
    case MessageAnswer::Discard: return true;
    default: return false;
    }
}

} // namespace spritemason
