// Looking up a catalogue species by the name an intervention file gives it.
#pragma once

#include <string>

// The catalogue number 1..37 whose name in the report language (lang 1: English, 2: French)
// equals `name` byte for byte, searching from species 1 upward; 0 when no name matches or the
// language is neither 1 nor 2. Slot 0 ("xxx") never matches.
int SpeciesByName(const std::string& name, int lang);

// The ISO 8859-1 form of a name written in UTF-8: every two-byte sequence of a letter
// U+0080..U+00FF becomes its one byte. A name that holds no such sequence, or any other byte
// above 0x7F, is returned as it is.
std::string Latin1FromUtf8(const std::string& name);

// As SpeciesByName, and when the bytes match no name, their ISO 8859-1 form (see above).
int SpeciesByNameOrUtf8(const std::string& name, int lang);

// The abbreviation run files usually give catalogue species s (1..37: "BOJ" for yellow birch),
// for hints; "" outside the catalogue.
const char* UsualSpeciesCode(int s);
