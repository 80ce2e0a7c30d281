#include "commands.h"

#include <cstdio>

namespace mason {

static int notBuilt(const char *name)
{
    std::fprintf(stderr, "mason: %s is not built yet\n", name);
    return 1;
}

int runSpriteNew(const QStringList &) { return notBuilt("sprite-new"); }
int runSpriteToC(const QStringList &) { return notBuilt("sprite-to-c"); }
int runSpriteInfo(const QStringList &) { return notBuilt("sprite-info"); }

} // namespace mason
