// Looking up a catalogue species by the name an intervention file gives it.
#pragma once

#include <string>

// The catalogue number 1..37 whose name in the report language (lang 1: English, 2: French)
// equals `name` byte for byte, searching from species 1 upward; 0 when no name matches or the
// language is neither 1 nor 2. Slot 0 ("xxx") never matches.
int SpeciesByName(const std::string& name, int lang);
