// The reader of a run file's text: one plot record after the other, token by token, every
// token checked as it is read. It writes nothing and keeps no model state; a record that fails
// part way comes back with the error and the part read before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "run_file/plot_record.h"
#include "state/input_error.h"

// One record as read: the record (whole, or as far as it was read) and the error that stopped
// it, if any. The lines written at reading belong to the part read, also when it failed.
struct RecordRead {
    PlotRecord record;
    std::optional<InputError> inputError;  ///< a malformed or out-of-range token
    std::optional<RunFailure> failure;     ///< the file ends inside the record
    bool Failed() const { return inputError.has_value() || failure.has_value(); }
};

class RunFileReader {
public:
    // Reads `text`, which must outlive the reader. A UTF-8 byte-order mark at its very start is
    // skipped.
    explicit RunFileReader(std::string_view text) : text_(text) {}
    explicit RunFileReader(const char* text) : text_(text) {}
    explicit RunFileReader(std::string&& text) = delete;  // the text would not outlive the reader
    // Reads `text` from byte `position`, which stands on line `line` (a position and line the
    // reader gave, such as where a record begins).
    RunFileReader(std::string_view text, size_t position, int line) : text_(text), pos_(position), line_(line) {}

    // The next record from the reading position. After a failure the position is left where
    // the reading stopped.
    RecordRead Next();

    // Drops the character after a record, as the run does between records; false at the end
    // of the text.
    bool DropSeparator();

    size_t Position() const { return pos_; }  ///< byte offset of the reading position
    int Line() const { return line_; }        ///< line of the reading position, from 1

private:
    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
};
