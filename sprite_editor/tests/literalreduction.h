#pragma once

#include "sprite_editor/core/colourreduction.h"

namespace spritemason::testing {

// The colour reduction written exactly as the import's rule reads: a full
// scan of the 32768 work counts for each slot and a full visit of the box
// around each chosen colour. Slow (up to 30 x slotCount x 32768 steps); the tests
// and the benchmarks hold reduceColours against it.
ColourReduction LiteralReduceColours(const ColourHistogram &histogram, int slotCount);

} // namespace spritemason::testing
