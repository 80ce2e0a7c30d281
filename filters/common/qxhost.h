#pragma once

// Everything the host offers to filter plug-ins.
#include "filters/common/qxbitmap.h"
#include "filters/common/qxchecked.h"
#include "filters/common/qxexport.h"
#include "filters/common/qxfilter.h"
#include "filters/common/qxstream.h"
#include "filters/common/qxstring.h"
#include "filters/common/qxtypes.h"
