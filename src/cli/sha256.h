// SHA-256 digests of the inputs, so that a result names exactly the files it came from.
#pragma once

#include <string>
#include <string_view>

// Lower-case hexadecimal SHA-256 of the bytes.
std::string Sha256Hex(std::string_view bytes);
