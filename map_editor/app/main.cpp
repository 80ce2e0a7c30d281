#include "ui/start.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tilemason"));
    tilemason::Start start;
    start.show();
    return app.exec();
}
