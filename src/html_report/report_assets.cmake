# Writes OUT, a C++ source holding the chart libraries of third_party/vega gzip-compressed as
# byte arrays, so that `quarn report` carries them in the program and a page holds them in a
# third of their size. Each is compressed without its trailing pointer to a source map (a
# browser would try to load it beside the page), with a fixed time stamp (the same bytes at
# every build). Run by the build: cmake -DSOURCE_DIR=... -DOUT=... -P report_assets.cmake
set(code "// Generated from third_party/vega by src/html_report/report_assets.cmake: do not edit.\n")
string(APPEND code "#include \"html_report/report_assets.h\"\n\nnamespace {\n")
foreach(pair "kVega:vega.min.js" "kVegaLite:vega-lite.min.js" "kVegaEmbed:vega-embed.min.js")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(READ "${SOURCE_DIR}/third_party/vega/${file}" script)
  string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*\n?$" "\n" script "${script}")
  file(WRITE "${OUT}.${file}" "${script}")
  file(ARCHIVE_CREATE OUTPUT "${OUT}.${file}.gz" PATHS "${OUT}.${file}" FORMAT raw COMPRESSION GZip
       COMPRESSION_LEVEL 9 MTIME 0)
  file(READ "${OUT}.${file}.gz" hex HEX)
  file(REMOVE "${OUT}.${file}" "${OUT}.${file}.gz")
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND code "const unsigned char ${name}[${bytes}] = {${hex}};\n")
endforeach()
string(APPEND code "}  // namespace\n\n")
string(APPEND code "std::string_view VegaScriptGzip() { return {reinterpret_cast<const char*>(kVega), sizeof kVega}; }\n")
string(APPEND code "std::string_view VegaLiteScriptGzip() { return {reinterpret_cast<const char*>(kVegaLite), sizeof kVegaLite}; }\n")
string(APPEND code "std::string_view VegaEmbedScriptGzip() { return {reinterpret_cast<const char*>(kVegaEmbed), sizeof kVegaEmbed}; }\n")
file(WRITE "${OUT}.tmp" "${code}")
file(RENAME "${OUT}.tmp" "${OUT}")
