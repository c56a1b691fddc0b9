// The reports of a run: created in turn, flushed and measured at the end of every finished
// year, cut back to those lengths when a year is abandoned, and closed at the end.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text_reports/text_reports.h"

class ReportFiles {
public:
    // `messagePrefix` empty: the protocol's lines; otherwise (e.g. "quarn run") a file is named
    // by its role and full path with the system's reason, after the prefix.
    explicit ReportFiles(std::string messagePrefix) : prefix_(std::move(messagePrefix)) {}

    // Opens every later report by its path with `open` instead of std::fopen "w" (an ensemble
    // unit writes its reports into memory); an empty function restores std::fopen.
    void OpenWith(std::function<std::FILE*(const std::string&)> open) { open_ = std::move(open); }
    // Creates one report and keeps it in `handle`, or throws RunFailure naming it.
    void Create(TextReports& st, std::FILE* TextReports::*handle, const std::string& name,
                const std::string& role, const std::string& path);
    // Flushes every report that holds unwritten lines; the line naming the first one that could
    // not be written completely.
    std::string FirstUnwritten(TextReports& st);
    // Every report is complete up to here: its length is kept (after FirstUnwritten's flush).
    // Only a report flushed since the last mark asks the system for its position: the stream
    // keeps the others' (a year writes to a few of the reports, and a question is a system call).
    void MarkEnds(TextReports& st);
    // Cuts every report back to its kept length: the lines of an unfinished year are dropped.
    // Reports that cannot seek (a pipe, a device) keep what they received.
    void CutBackToMarks(TextReports& st) const;
    void CloseAll(TextReports& st);

private:
    struct Report {
        std::FILE* TextReports::*handle;
        std::string name;
        std::string role;
        std::string path;
        long mark = -1;
        bool flushed = true;             ///< flushed since the last mark (or never marked)
        std::unique_ptr<char[]> buffer;  ///< its stdio buffer
    };
    std::string FileProblem(const char* what, const Report& r, int err) const;

    std::string prefix_;
    std::vector<Report> reports_;
    std::function<std::FILE*(const std::string&)> open_;
};
