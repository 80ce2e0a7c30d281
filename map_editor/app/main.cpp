#include "map_editor/ui/commandline.h"
#include "map_editor/ui/start.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The help, the version, a usage error and a missing display are answered
    // before Qt looks for a display.
    const mason::EditorCommandLine line = mason::parseEditorCommandLine(tilemason::commandLineProgram(), argc, argv);
    if (line.action != mason::EditorCommandLine::Action::Run)
        return mason::printEditorCommandLine(line);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tilemason"));
    tilemason::Start start;
    start.show();
    if (!line.file.isEmpty())
        start.openMapFile(line.file);
    return app.exec();
}
