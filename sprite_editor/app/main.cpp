#include "ui/commandline.h"
#include "ui/spritedlg.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    if (spritemason::AsksOnlyForText(argc, argv)) {
        // The usage and the version need no display; printing them exits.
        QCoreApplication text(argc, argv);
        spritemason::ParseCommandLine(text);
        return 0;
    }
    QApplication app(argc, argv);
    const spritemason::CommandLine line = spritemason::ParseCommandLine(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/spritemason/icons/spritemason.png")));
    spritemason::CSpriteDlg window;
    window.show();
    if (!line.file.isEmpty())
        window.LoadFile(line.file);
    return app.exec();
}
