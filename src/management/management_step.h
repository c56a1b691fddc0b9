// The stand figures the rules' conditions test and the targets of a q-factor selection cut,
// shared by Management() and the check of a management file.
#pragma once

#include <vector>

#include "management/management_rules.h"

class ModelState;

// The figure `c` tests, of the stand as it stands: basal area (m2/ha) and stems (per ha) of
// the stems from 0.5 cm, their quadratic mean diameter (cm), the mean height of the 100
// largest stems per ha (m), a species' share of the basal area (0..1), or the years since a
// rule last removed a tree (since year 0 before any).
double StandFigure(const ModelState& st, const RuleCondition& c);
bool ConditionHolds(const RuleCondition& c, double v);

// The stems a selection rule leaves at most in each diameter class, on a plot of `PlotArea`
// m2: classes of class_width_cm from the window's lower end (0 without one) up to max_dbh_cm,
// each holding q times the stems of the next larger, with the residual basal area taken at
// the classes' midpoints.
std::vector<double> SelectionTargets(const ManagementRule& r, double PlotArea);
