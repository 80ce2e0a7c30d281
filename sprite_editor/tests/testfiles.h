#pragma once

// Whole-file helpers for the tests; an unreadable file reads as empty.
#include "testsupport/filecontents.h"

using testsupport::readAll;
using testsupport::writeAll;
