#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace filterhost {

/// Writes a file through a temporary file in the same directory and renames it
/// over the target on Commit, so readers never see a partial file and a
/// failed write leaves an existing file as it was. Unlike QSaveFile it does not
/// force the data to disk before the rename, which would cost more time than
/// the conversion itself for big pictures.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Creates the temporary file; false with ErrorString() on failure.
    bool Open();
    QIODevice& Device() { return file_; }
    /// Finishes the temporary file and renames it to the target.
    bool Commit();
    QString ErrorString() const { return error_; }

private:
    void Discard();

    QString path_;
    std::string tempPath_;
    QFile file_;
    QString error_;
    bool open_ = false;
};

}  // namespace filterhost
