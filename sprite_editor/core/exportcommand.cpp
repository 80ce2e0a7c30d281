/*
 * Runs the Export button. Outside 2D mode it only shows a refusal. Otherwise it asks for export
 * settings, starting from the given folder, and writes the export with saveExport, passing the
 * project's input files along. It then reports either the failed header and source paths or
 * success in an application-modal message box.
 */
#include "sprite_editor/core/exportcommand.h"

#include "sprite_editor/core/dialogs.h"

namespace spritemason {

QString exportFolderTitle()
{
    return QStringLiteral("Select Folder for export");
}

void exportCommand(const SpriteProject &project, Dialogs &dialogs, bool twoDimensional, const QString &startFolder,
                   const QStringList &inputs)
{
    if (!twoDimensional) {
        Message refusal;
        refusal.text = QStringLiteral("Unable to export in 1D mode\r\n Not implemented YET");
        refusal.title = QStringLiteral("Not Imlemented YET");
        refusal.icon = MessageIcon::Warning;
        refusal.modality = MessageModality::Application;
        dialogs.message(refusal);
        return;
    }
    ExportSettings defaults;
    defaults.folder = startFolder.toStdString();
    // Cancelling the dialog ends the command with nothing written and no message.
    const auto settings = dialogs.exportSettings(defaults);
    if (!settings)
        return;
    std::vector<std::string> read;
    for (const QString &input : inputs)
        read.push_back(input.toStdString());
    ExportPaths paths;
    // saveExport gets `paths` by pointer; on failure the message reads the header and source paths
    // from it.
    if (!saveExport(project, *settings, &paths, nullptr, read)) {
        dialogs.message(fileErrorMessage(QStringLiteral("Unable to export to\r\n\"H\" file path:")
                                         + QString::fromStdString(paths.header) + QStringLiteral("\r\n\"C\" file path:")
                                         + QString::fromStdString(paths.source)));
        return;
    }
    Message done;
    done.text = QStringLiteral("The data has been exported");
    done.title = QStringLiteral("Export OK");
    done.modality = MessageModality::Application;
    dialogs.message(done);
}

} // namespace spritemason
