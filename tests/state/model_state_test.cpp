// The record's helper for turning a real count into an integer without overflow.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "state/model_state.h"

TEST(ModelState, SaturatingIntTruncatesWithinTheIntegers)
{
    struct Case { double x; int value; };
    const Case cases[] = {
        {450.9, 450},          {-2.7, -2},           {0.0, 0},
        {2147483646.9, 2147483646}, {2147483647.0, INT_MAX}, {1e300, INT_MAX}, {INFINITY, INT_MAX},
        {-2147483648.0, INT_MIN}, {-1e300, INT_MIN}, {NAN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SaturatingInt(c.x), c.value);
    }
}
