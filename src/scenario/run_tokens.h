// The plot records of a run file as their tokens, group by group, exactly as written: the
// plain values a scenario file is read into and written from, and the run-file text they make.
#pragma once

#include <array>
#include <string>
#include <vector>

// One plot record. Every token is kept as it was written (line identifiers and the tokens the
// model reads and ignores included), so that text -> tokens -> text keeps the record token for token.
struct RecordTokens {
    std::array<std::string, 5> header;    ///< plotname, plotnum, lineid, PlotArea, the unused integer
    std::array<std::string, 7> control;   ///< lineid, itrans, initmode, nyears, outint, logint, notemode
    std::array<std::string, 4> location;  ///< lineid, Latitude, Longitude, Elevation
    std::array<std::string, 5> light;     ///< lineid, SolarAngle, DirectProp, DiffuseProp, ShadowHt
    std::array<std::string, 4> soil;      ///< lineid, FieldCap, WiltPoint, SoilFert
    std::array<std::string, 49> climate;  ///< lineid, then TempMean, TempSD, RainMean, RainSD (12 each)
    std::vector<std::array<std::string, 18>> species;  ///< lineid, SpecNum, the 16 parameters
    std::array<std::string, 18> speciesEnd;            ///< the closing species line (SpecNum -999)
    bool treesRead = false;                            ///< initmode is not 0: tree lines follow
    std::vector<std::array<std::string, 4>> trees;     ///< lineid, TreeID, TreeCode, dbh
    std::array<std::string, 4> treesEnd;               ///< the closing tree line (negative dbh)
    bool noteRead = false;                             ///< initmode and notemode not 0: a note line follows
    std::array<std::string, 2> note;                   ///< lineid, PlotNote
};

struct RunTokens {
    std::vector<RecordTokens> records;
    std::vector<std::string> endRecord;  ///< name and plot number of the end record; empty: none
};

// The records of a run file's bytes, walked as the run's reader walks them: the file is taken
// to be one that reader accepts (check it first). "" in `problem` when every record was whole,
// otherwise where the walk stopped. Tokens after the end record, which no run reads, are dropped.
RunTokens TokensOfRun(const std::string& text, std::string& problem);

// The run-file text of the records: one group per line, the climate group's values on four
// lines of twelve, the end record last when there is one.
std::string RunTextOf(const RunTokens& run);

// The line of RunTextOf's text on which each group of a record begins, for messages about the
// text: first line of the header, control, ... in the order of the groups (1-based lines).
struct RecordLines {
    int header = 0, control = 0, location = 0, light = 0, soil = 0, climate = 0;
    int firstSpecies = 0, speciesEnd = 0, firstTree = 0, treesEnd = 0, note = 0;
};
std::vector<RecordLines> LinesOfRunText(const RunTokens& run);
