// Names of the species of a library: the catalogue's English and French names, matched as
// written (ISO 8859-1 or UTF-8), and the nearest names to one that matches none.
#pragma once

#include <string>
#include <vector>

// The catalogue number of `name` (English or French, as ISO 8859-1 or UTF-8 bytes), or, for a
// species beyond the catalogue, its number 38..49 written as a plain integer; 0 for anything else.
int LibrarySpeciesNumber(const std::string& name);

// The name of species `number` in a library written in `lang` (1 English, 2 French, in UTF-8),
// or the number itself beyond the catalogue.
std::string LibrarySpeciesName(int number, int lang);

// Up to `most` catalogue names (English and French, UTF-8) nearest to `name`: letter case,
// accents written in either encoding and '_', ' ' and '-' count alike, then edit distance.
// Only names within about a third of the name's length of it are offered, and only the names
// that differ in case and separators alone when there are such. A catalogue
// abbreviation (for example ERS) gives the species' English name.
std::vector<std::string> NearestSpeciesNames(const std::string& name, size_t most = 3);

// The candidates nearest to `word` by the same measure (at most `most`; none when too far).
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& candidates,
                                      size_t most);

// "; did you mean A, B or C?" for the given names, "" for none.
std::string DidYouMean(const std::vector<std::string>& names);

// `name` as messages show it: a catalogue name in UTF-8 (whichever encoding it was written in),
// anything else with the bytes that would not print as \xNN.
std::string ShownSpeciesName(const std::string& name);
