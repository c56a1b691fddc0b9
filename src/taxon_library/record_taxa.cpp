// Walks the records of a run file token by token, as the run's reader reads them, to the
// species lines of one record.
#include "taxon_library/record_taxa.h"

#include <cctype>

#include "driver/token_reader.h"

namespace {

// Splits a run file into blank-separated tokens that remember their line, then steps a cursor over
// them record by record until the wanted record's species lines have been collected. Take and Skip
// do not check the end themselves, so each group of them must follow a Left test that covers its
// whole count; otherwise the cursor passes the end and the unsigned subtraction in Left wraps
// round. Running out of tokens inside a record leaves the walk and is reported as a problem naming
// that record.
struct Tokens {
    std::vector<Token> all;
    size_t next = 0;

    bool Left(size_t n) const { return all.size() - next >= n; }
    const Token& Take() { return all[next++]; }
    void Skip(size_t n) { next += n; }
};

Tokens Tokenised(const std::string& text)
{
    Tokens t;
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            if (c == '\n') ++line;
            ++i;
            continue;
        }
        Token tok;
        tok.line = line;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) tok.text.push_back(text[i++]);
        t.all.push_back(std::move(tok));
    }
    if (!t.all.empty()) {
        SkipByteOrderMark(t.all[0].text);
        // A byte-order mark standing alone leaves an empty token, which would shift every later
        // position by one, so it is removed.
        if (t.all[0].text.empty()) t.all.erase(t.all.begin());
    }
    return t;
}

// An unreadable number counts as 0, which the walk takes as the end of the records when it stands
// for the plot number.
int IntOf(const Token& tok) { return ParseInt(tok.text).value_or(0); }

}  // namespace

RecordSpecies SpeciesOfRecord(const std::string& runText, int record)
{
    RecordSpecies out;
    Tokens t = Tokenised(runText);
    int r = 1;
    for (;; ++r) {
        // Looks ahead without consuming: the second token is the plot number, and a value below 1
        // ends the list of records just as the end of the text does. At that point r - 1 records
        // have been passed.
        if (!t.Left(2) || IntOf(t.all[t.next + 1]) < 1) {
            out.problem = "the run file holds " + std::to_string(r - 1) + " plot record" + (r == 2 ? "" : "s") +
                          ", not a record " + std::to_string(record);
            return out;
        }
        // Header (5 tokens), control (7), location (4), light (5), soil (4), climate (49).
        if (!t.Left(5 + 7)) break;
        const std::string plotname = t.Take().text;
        const int plotnum = IntOf(t.Take());
        t.Skip(3);
        t.Skip(2);
        const int initmode = IntOf(t.Take());
        t.Skip(3);
        const int notemode = IntOf(t.Take());
        if (!t.Left(4 + 5 + 4 + 49)) break;
        t.Skip(4 + 5 + 4 + 49);

        std::vector<LibrarySpecies> species;
        bool closed = false;
        // A species line is 18 tokens: a line id, the species number and 16 parameters. The
        // closing line, numbered -999, is just as long, so it is read in full before the number is
        // tested.
        while (t.Left(18)) {
            t.Skip(1);  // lineid
            const int number = IntOf(t.Take());
            LibrarySpecies sp;
            sp.number = number;
            sp.line = t.all[t.next].line;
            for (int p = 0; p < kSpeciesParameterCount; ++p) {
                const Token& tok = t.Take();
                // The run's reader accepted the token; the value is read as the library reads it.
                if (!SetLibraryCell(sp, p, tok.text).empty()) sp.tokens[p] = tok.text;
            }
            if (number == -999) {
                closed = true;
                break;
            }
            species.push_back(std::move(sp));
        }
        if (!closed) break;
        // Returns before the tree lines of the wanted record; those of earlier records must be
        // walked to find where the next record starts.
        if (r == record) {
            out.plotname = plotname;
            out.plotnum = plotnum;
            out.species = std::move(species);
            return out;
        }
        if (initmode != 0) {
            bool treesClosed = false;
            // Tree lines have four tokens, and a negative fourth one closes the list. The two
            // extra tokens for a nonzero notemode follow only when there is a tree list.
            while (t.Left(4)) {
                t.Skip(3);
                if (ParseReal(t.Take().text).value_or(0) < 0) {
                    treesClosed = true;
                    break;
                }
            }
            if (!treesClosed) break;
            if (notemode != 0) {
                if (!t.Left(2)) break;
                t.Skip(2);
            }
        }
    }
    out.problem = "the run file ends inside record " + std::to_string(r);
    return out;
}
