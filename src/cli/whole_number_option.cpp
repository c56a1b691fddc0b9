/*
 * Turns two bounds into a CLI11 validator that accepts only text from_chars reads to its last
 * character, so 12x, 1.5, +5 and an empty value are refused.
 */
#include "cli/whole_number_option.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <string>

CLI::Validator WholeNumber(long long low, long long high)
{
    return CLI::Validator(
        [low, high](std::string& v) {
            long long n = 0;
            const char* end = v.data() + v.size();
            const auto [ptr, ec] = std::from_chars(v.data(), end, n, 10);
            // An empty string tells CLI11 that the value passes.
            if (!v.empty() && ec == std::errc() && ptr == end && n >= low && n <= high) return std::string();
            return "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + v;
        },
        "", "whole number");
}
