// Annual survival of a tree by species, from its diameter and this year's increment.
#pragma once

// Probability that a tree of catalogue species s survives the year, with D its diameter after
// this year's growth (cm) and g this year's diameter increment (mm). S = a - 1 / (1 + exp(eta))
// with a and eta fitted per species group; species without an equation always survive (1).
// The value may exceed 1 for the groups whose a is above 1.
double TreeSurvival(int s, double D, double g);
