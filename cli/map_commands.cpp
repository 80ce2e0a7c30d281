#include "commands.h"

#include <cstdio>

namespace mason {

int runMapToC(const QStringList &)
{
    std::fputs("mason: map-to-c is not built yet\n", stderr);
    return 1;
}

} // namespace mason
