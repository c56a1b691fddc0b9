// The chart libraries that every page of `quarn report` inlines (vega, vega-lite and
// vega-embed, minified, from third_party/vega), compiled into the program at build time.
#pragma once

#include <string_view>

std::string_view VegaScript();
std::string_view VegaLiteScript();
std::string_view VegaEmbedScript();
