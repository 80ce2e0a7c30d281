#include "savefile.h"

#include <QSaveFile>

namespace tilemason {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return fail(error, file.errorString());
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

bool saveImage(const QString &path, const QImage &image, const char *format, QString *error)
{
    if (image.isNull())
        return fail(error, QStringLiteral("there is no picture to save"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (!image.save(&file, format)) {
        file.cancelWriting();
        return fail(error, QStringLiteral("the picture could not be encoded"));
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace tilemason
