#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace gbatests {

// Passes when `part` is in `text`; the failure shows both.
inline testing::AssertionResult contains(const std::string &text, std::string_view part)
{
    if (text.find(part) != std::string::npos)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << text << "\" does not contain \"" << part << "\"";
}

} // namespace gbatests
