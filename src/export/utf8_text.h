// Text for the database and the CSV files, which are UTF-8: the catalogue's French names and
// whatever the run file or the command line holds, converted from ISO 8859-1 unless it is
// valid UTF-8 already.
#pragma once

#include <string>
#include <string_view>

// `bytes` itself when it is valid UTF-8 (plain ASCII included), else each byte taken as the
// ISO 8859-1 character of that code.
std::string Utf8Text(std::string_view bytes);
