// Fuzz target: the species library's reader on arbitrary bytes, and the walk of a run file's
// records to the species lines of one. A library read without errors is written in both
// languages and read again: it must give the same species with the same tokens, and no error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "taxon_library/record_taxa.h"
#include "taxon_library/taxon_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SpeciesLibrary lib = ReadSpeciesLibrary(text);
    for (const LibraryMessage& m : lib.messages) (void)LibraryMessageLine("fuzz.csv", m);
    if (!lib.HasErrors()) {
        for (const int lang : {1, 2}) {
            const SpeciesLibrary again = ReadSpeciesLibrary(WriteSpeciesLibrary(lib.species, lang, "a\nb"));
            if (again.HasErrors() || again.species.size() != lib.species.size()) std::abort();
            for (size_t k = 0; k < lib.species.size(); ++k) {
                if (again.species[k].number != lib.species[k].number) std::abort();
                if (again.species[k].tokens != lib.species[k].tokens) std::abort();
            }
        }
    }
    for (const int record : {1, 2}) (void)SpeciesOfRecord(text, record);
    return 0;
}
