// What `quarn run` keeps of the console and shows of each plot: the console lines recorded whole
// in console.txt, and one line per plot at its end for the terminal.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>

#include "state/model_state.h"

// The console of a run, written to a file as it comes; counts the interventions it reports
// (each reported by one console line starting "\n Thinning: ").
class ConsoleRecord : public std::streambuf {
public:
    explicit ConsoleRecord(std::FILE* file) : file_(file) {}
    int Interventions() const { return interventions_; }
    bool Failed() const { return failed_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int overflow(int c) override;
    int sync() override;

private:
    std::FILE* file_;
    int interventions_ = 0;
    bool failed_ = false;
};

// The line of a plot whose last year is done: its stand per hectare over the stems of every
// size, and the interventions applied to it.
std::string PlotEndLine(const ModelState& s, int interventions);
