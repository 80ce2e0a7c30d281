/*
 * Names the twelve sprite sizes for messages: one size as "WIDTHxHEIGHT" from objDimensions (empty
 * for any other value), or all twelve joined with commas in ObjSizes order.
 */
#include "gba/objects.h"

#include "common/text.h"

namespace gba {

std::string objSizeName(ObjSize size)
{
    if (!isObjSize(size))
        return {};
    const auto [width, height] = objDimensions(size);
    return mason::concat(width, 'x', height);
}

std::string objSizeNames()
{
    std::string names;
    for (const ObjSize size : ObjSizes) {
        if (!names.empty())
            names += ", ";
        names += objSizeName(size);
    }
    return names;
}

} // namespace gba
