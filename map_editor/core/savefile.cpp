#include "savefile.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <memory>

namespace tilemason {

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// What stands at a path before it is written.
enum class Target { Replace, Direct, ReadOnly };

Target targetOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Target::Replace;
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        return Target::Direct;
    // Root may write anything, so the permission bits decide: a file nobody
    // may write is one the user protected.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0)
        return Target::ReadOnly;
    return Target::Replace;
}

// One file on its way: either a QSaveFile or the device itself.
class PendingFile {
public:
    explicit PendingFile(const QString &path) : m_path(path), m_target(targetOf(path)) {}

    bool open(QString *error)
    {
        if (m_target == Target::ReadOnly)
            return fail(error, QStringLiteral("the file is read-only"));
        if (m_target == Target::Direct) {
            auto file = std::make_unique<QFile>(m_path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return fail(error, file->errorString());
            m_device = std::move(file);
            return true;
        }
        auto file = std::make_unique<QSaveFile>(m_path);
        if (!file->open(QIODevice::WriteOnly))
            return fail(error, file->errorString());
        m_device = std::move(file);
        return true;
    }

    // Writes and flushes: QSaveFile::commit does not report a failed write of
    // bytes still in its buffer, so they must reach the file first.
    bool write(const QByteArray &bytes, QString *error)
    {
        if (m_device->write(bytes) != bytes.size() || !m_device->flush())
            return failWrite(error);
        return true;
    }

    bool commit(QString *error)
    {
        if (auto *save = dynamic_cast<QSaveFile *>(m_device.get())) {
            if (!save->commit())
                return fail(error, save->errorString());
            return true;
        }
        m_device->close();
        if (m_device->error() != QFileDevice::NoError)
            return fail(error, m_device->errorString());
        return true;
    }

    const QString &path() const { return m_path; }

private:
    bool failWrite(QString *error)
    {
        const QString why = m_device->errorString();
        if (auto *save = dynamic_cast<QSaveFile *>(m_device.get()))
            save->cancelWriting();
        return fail(error, why);
    }

    QString m_path;
    Target m_target;
    std::unique_ptr<QFileDevice> m_device;
};

} // namespace

bool saveAllBytes(const QList<FileBytes> &files, QString *error, QString *failedPath)
{
    // Every file is opened, written and flushed before any is committed; a
    // QSaveFile that is never committed removes its temporary file.
    std::vector<std::unique_ptr<PendingFile>> pending;
    for (const FileBytes &file : files) {
        pending.push_back(std::make_unique<PendingFile>(file.path));
        if (!pending.back()->open(error) || !pending.back()->write(file.bytes, error)) {
            if (failedPath)
                *failedPath = file.path;
            return false;
        }
    }
    for (const auto &file : pending) {
        if (!file->commit(error)) {
            if (failedPath)
                *failedPath = file->path();
            return false;
        }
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

} // namespace tilemason
