#pragma once

// Everything the host offers to filter plug-ins.
#include "qxbitmap.h"
#include "qxchecked.h"
#include "qxexport.h"
#include "qxfilter.h"
#include "qxstream.h"
#include "qxstring.h"
#include "qxtypes.h"
