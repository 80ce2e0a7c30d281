#pragma once

namespace filterhost {

/// Exit statuses of the program.
enum ExitStatus : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

/// The whole command line program.
int Run(int argc, char **argv);

} // namespace filterhost
