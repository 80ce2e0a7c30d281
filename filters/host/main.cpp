#include "filterhost.h"

// No QCoreApplication: Qt's picture reader and writer (and their format
// plug-ins) work without one, and not creating it halves the start-up time.
int main(int argc, char** argv) { return filterhost::Run(argc, argv); }
