// spritemason's command line, run as a user runs it: help, version, usage
// errors and a missing display.
#include "testsupport/editorcommandlinecheck.h"

TEST(SpritemasonCommandLine, TheProgramKeepsTheEditorsConvention)
{
    mason::testing::checkEditorCommandLine(QStringLiteral(SPRITEMASON_EXECUTABLE), QStringLiteral("spritemason"));
}
