#pragma once

#include <algorithm>

namespace tilemason {

// The value and range of a scroll bar, kept apart from any widget so that the
// rules that move it can be tested. Setters report whether the value changed,
// which is when the bar's Change event fires.
struct ScrollBar {
    int Value = 0;
    int Max = 32767;
    bool Enabled = true;

    bool setValue(int value)
    {
        value = std::clamp(value, 0, std::max(Max, 0));
        if (value == Value)
            return false;
        Value = value;
        return true;
    }
    // A maximum below the value pulls the value down with it.
    bool setMax(int max)
    {
        Max = max;
        return Value > std::max(Max, 0) ? setValue(Max) : false;
    }
};

} // namespace tilemason
