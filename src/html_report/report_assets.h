// The chart libraries that every page of `quarn report` holds (vega, vega-lite and vega-embed,
// minified, from third_party/vega), compiled into the program at build time: each one gzip
// stream of the file without its last line when that line points to a source map. The page
// holds them in base64 and the browser inflates them (DecompressionStream).
#pragma once

#include <string_view>

std::string_view VegaScriptGzip();
std::string_view VegaLiteScriptGzip();
std::string_view VegaEmbedScriptGzip();
