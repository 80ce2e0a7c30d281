#include "filterhost.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return filterhost::Run(argc, argv);
}
