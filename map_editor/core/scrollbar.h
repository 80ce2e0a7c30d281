#pragma once

#include <algorithm>

namespace tilemason {

// The range and enabled state of a scroll bar, kept apart from any widget so
// that the rules that set them can be tested.
struct ScrollRange {
    int Max = 32767;
    bool Enabled = true;

    // value within 0..Max (a negative maximum counts as 0).
    int clamp(int value) const { return std::clamp(value, 0, std::max(Max, 0)); }
};

// A scroll bar that keeps its own value. Setters report whether the value
// changed, which is when the bar's change is handled.
struct ScrollBar : ScrollRange {
    int Value = 0;

    bool setValue(int value)
    {
        value = clamp(value);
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
