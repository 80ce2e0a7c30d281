#pragma once

// What the Photo CD and XPM peer checks share: the independent programs that
// serve as peers (ImageMagick's convert, Pillow under the system Python) and
// the picture distance they are judged by.

#include "filters/tests/support/picturedistance.h"
#include "filters/tests/support/qttestsupport.h"

#include <gtest/gtest.h>

namespace peer {

inline const QString kConvert = "/usr/bin/convert";
inline const QString kPython = "/usr/bin/python3";

/// Runs a peer to its end; false, with a test failure that shows its error
/// output, when it fails.
inline bool Run(const QString &program, const QStringList &arguments)
{
    const test::RunResult result = test::Run(program, arguments);
    if (result.exitCode != 0)
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << result.err.toStdString();
    return result.exitCode == 0;
}

} // namespace peer
