#pragma once

#include "core/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace tilemason {

// The program's dialogs: QMessageBox, QFileDialog and the map properties
// dialog, modal to a parent window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    MessageAnswer message(const QString &text, const QString &title, MessageIcon icon, MessageButtons buttons) override;
    std::optional<QString> fileDialog(FileDialogMode mode, const FileDialogSettings &settings) override;
    std::optional<MapPropertiesAnswer> mapProperties(const MapPropertiesRequest &request) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tilemason
