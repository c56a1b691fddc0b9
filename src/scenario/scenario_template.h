// The scenario `quarn new` writes: one plot of the examples with every key explained, and the
// species library of the examples it names.
#pragma once

#include <string>

// The scenario's text; `library` is the name of the species library beside it.
std::string ScenarioTemplate(const std::string& library);
// The species library of the examples (examples/southern_quebec_taxa.csv).
std::string TemplateSpeciesLibrary();
