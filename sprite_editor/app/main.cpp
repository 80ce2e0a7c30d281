#include "sprite_editor/ui/commandline.h"
#include "sprite_editor/ui/spritedlg.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    // The help, the version, a usage error and a missing display are answered
    // before Qt looks for a display.
    const mason::EditorCommandLine line = mason::parseEditorCommandLine(spritemason::commandLineProgram(), argc, argv);
    if (line.action != mason::EditorCommandLine::Action::Run)
        return mason::printEditorCommandLine(line);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("spritemason"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/spritemason/icons/spritemason.png")));
    spritemason::CSpriteDlg window;
    window.show();
    if (!line.file.isEmpty())
        window.LoadFile(line.file);
    return app.exec();
}
