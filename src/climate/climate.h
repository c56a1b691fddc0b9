// Pieces of the yearly climate that are plain equations: the dry days of one month of the soil
// bucket, and the two species factors made from the year's drought and warmth.
#pragma once

// Days of one month spent at or below the wilting point WP inside the growing season Beg..End.
// The month of `days` days runs from day d0 to day d1; SW0 and SW are the soil water at its start
// and end (SW after the limits), SWe the month's balance before the limits.
double DryDays(double SW0, double SW, double SWe, double WP, double days, double d0, double d1, double Beg,
               double End);

// Drought factor of a species with drought tolerance DroughtTol (tenths) for the year's relative
// drought index DDI: 1 without drought, falling to 0 when DDI reaches the tolerance.
double DroughtFactor(double DDI, int DroughtTol);

// Degree-day factor of a species with the range DegdMin..DegdMax: 1 at the middle of the range,
// 0 at its ends and outside.
double DegdFactor(double Degd, double DegdMin, double DegdMax);
