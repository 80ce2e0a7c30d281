#include "sprite_editor/core/importcommand.h"

#include "sprite_editor/core/importjob.h"
#include "sprite_editor/core/spritearea.h"
#include "sprite_editor/core/spriteproject.h"

#include <QDir>

namespace spritemason {

Message pictureFaultMessage(PictureFault kind, const QString &path)
{
    Message message = fileErrorMessage(QStringLiteral("Unable to Import from\r\nfile path:") + path);
    if (kind == PictureFault::Format)
        message.title = QStringLiteral("File Format Error");
    return message;
}

FileRequest pictureFileRequest()
{
    FileRequest request;
    request.defaultExtension = QStringLiteral("bmp");
    request.filters = {
        {QStringLiteral("Windows Bitmap (*.bmp)"), {QStringLiteral("*.bmp")}},
        {QStringLiteral("JPeg (*.jpeg,*.jpg)"), {QStringLiteral("*.jpeg"), QStringLiteral("*.jpg")}},
        {QStringLiteral("GIF (*.gif)"), {QStringLiteral("*.gif")}},
        {QStringLiteral("PNG (*.png)"), {QStringLiteral("*.png")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    return request;
}

std::optional<ImportOutcome> importCommand(SpriteProject &project, Dialogs &dialogs, const AreaRectangle &rectangle,
                                           bool depth256)
{
    // The rectangle was judged when it was drawn; a depth switched since then
    // could leave it over a sprite of the other depth, or over half a block
    // pair, so it is judged again before anything is asked.
    // Blocks of sprites of the same depth were accepted by the area's
    // question; the job overwrites them.
    if (depth256 != project.creationDepth256()
        || checkImportRectangle(project, rectangle, depth256, true) != ImportRefusal::None)
        return std::nullopt;
    const AreaSize area = importAreaSize(rectangle, depth256);

    FileRequest files = pictureFileRequest();
    files.startDirectory = QDir::homePath();
    const auto path = dialogs.openFile(files);
    if (!path)
        return std::nullopt;
    PictureRead read = loadImportPicture(path->toStdString());
    if (read.fault != PictureFault::None) {
        dialogs.message(pictureFaultMessage(read.fault, *path));
        return std::nullopt;
    }
    const auto settings = dialogs.importSettings({read.picture, QSize(area.width, area.height), depth256});
    if (!settings)
        return std::nullopt;
    ImportJob job;
    job.rectangle = rectangle;
    job.depth256 = depth256;
    job.settings = *settings;
    job.picture = std::move(read.picture);
    job.overwrite = true;
    return runImportJob(project, job).outcome;
}

} // namespace spritemason
