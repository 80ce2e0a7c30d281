#include "ui/commandline.h"
#include "ui/spritedlg.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const spritemason::CommandLine line = spritemason::ParseCommandLine(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/spritemason/icons/spritemason.png")));
    spritemason::CSpriteDlg window;
    window.show();
    if (!line.file.isEmpty())
        window.LoadFile(line.file);
    return app.exec();
}
