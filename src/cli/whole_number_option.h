// A check for the numeric options of the command line whose values are whole numbers: the
// bounds are said in words when a value falls outside them.
#pragma once

namespace CLI {
class Validator;
}

// Accepts decimal digits with an optional leading minus, from `low` to `high`; otherwise the
// message "must be a whole number from LOW to HIGH, not VALUE".
CLI::Validator WholeNumber(long long low, long long high);
