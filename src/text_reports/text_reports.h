// The reports of a run and its console: the sixteen report files (opened, flushed, marked and
// cut back by the driver's ReportFiles) and the stream of the console lines. Handed to the
// readers and writers of the reports by the run control; the model never sees it.
#pragma once

#include <cstdio>
#include <iosfwd>

struct TextReports {
    std::FILE* EchoFile = nullptr;
    std::FILE* TracerFile = nullptr;
    std::FILE* PunchFile = nullptr;
    std::FILE* PrintFile = nullptr;
    std::FILE* ProfileFile = nullptr;
    std::FILE* LogFile = nullptr;
    std::FILE* LogExcelFile = nullptr;
    std::FILE* LeafAreaFile = nullptr;
    std::FILE* RegenFile = nullptr;
    std::FILE* TempOutFile = nullptr;
    std::FILE* TreeListFile = nullptr;
    std::FILE* NdeadFile = nullptr;
    std::FILE* BasalAreaFile = nullptr;
    std::FILE* SizeClassFile = nullptr;
    std::FILE* PlotListFile = nullptr;
    std::FILE* PlotNoteFile = nullptr;
    std::ostream* console = nullptr;  ///< console lines; nothing is written when null
    // 1 English, 2 French: the language of the reports' texts and of the species names of the
    // intervention file.
    int lang = 1;

    // A printf-style line to the console, flushed at once (text_reports/console_line.cpp).
    void Say(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};
