#include "savefile.h"

#include "atomicfile.h"
#include "samefile.h"

#include <QBuffer>
#include <QFile>

#include <memory>
#include <vector>

namespace mason {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString reasonOf(const AtomicFile &file)
{
    return QString::fromLocal8Bit(file.errorString().c_str());
}

} // namespace

bool saveAllBytes(const QList<FileBytes> &files, QString *error, QString *failedPath)
{
    // Every file is opened and written before any is committed; a file that is
    // never committed leaves nothing behind.
    std::vector<std::unique_ptr<AtomicFile>> pending;
    auto failed = [&](const QString &path, const AtomicFile &file) {
        if (failedPath)
            *failedPath = path;
        return fail(error, reasonOf(file));
    };
    for (const FileBytes &file : files) {
        pending.push_back(std::make_unique<AtomicFile>(QFile::encodeName(file.path).toStdString()));
        AtomicFile &out = *pending.back();
        if (!out.open() || !out.writeAll(file.bytes.constData(), static_cast<size_t>(file.bytes.size())))
            return failed(file.path, out);
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!pending[static_cast<size_t>(i)]->commit())
            return failed(files[i].path, *pending[static_cast<size_t>(i)]);
    }
    return true;
}

bool saveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    return saveAllBytes({FileBytes{path, bytes}}, error);
}

bool saveImage(const QString &path, const QImage &image, const char *format, QString *error)
{
    if (image.isNull())
        return fail(error, QStringLiteral("there is no picture to save"));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return fail(error, QStringLiteral("the picture could not be encoded"));
    return saveBytes(path, encoded, error);
}

std::optional<QString> findOutputClash(const QStringList &inputs, const QStringList &outputs)
{
    auto encoded = [](const QStringList &paths) {
        std::vector<std::string> list;
        for (const QString &path : paths)
            list.push_back(QFile::encodeName(path).toStdString());
        return list;
    };
    if (const std::optional<std::string> clash = findOutputClash(encoded(inputs), encoded(outputs)))
        return QString::fromLocal8Bit(clash->c_str());
    return std::nullopt;
}

} // namespace mason
