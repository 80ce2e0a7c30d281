#pragma once
#include <string>
#include <utility>

namespace mason {

/// Why an operation failed: one line for the user, naming the file or the
/// value at fault. Every library of the house reports failures this way,
/// through an `Error *error` out-parameter that may be null.
using Error = std::string;

/// The one way a library function fails: records `message` in `*error` when
/// the caller asked for it, and returns false. Functions that return a
/// std::optional call it and then return std::nullopt.
inline bool fail(Error *error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace mason
