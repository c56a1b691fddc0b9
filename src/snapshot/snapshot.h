// The whole state of a plot at the end of a year as a versioned binary file, so that a run can
// stop and continue later, or branch, with the bits of the run that never stopped.
//
// Layout (integers little-endian, reals as the 8 bytes of their IEEE 754 double, a text as its
// u32 length and bytes):
//   magic "QUARN-STATE\n" (12 bytes)
//   u32  format version (kSnapshotFormat)
//   text program version that wrote it
//   text identity of the inputs (lower-case hexadecimal SHA-256 of the run file's bytes)
//   i32  record (position in the run file, from 1), i32 replicate (from 1), i32 year
//   u64  length of the body
//   body the fields of the state, in the order of the field list in write_snapshot.cpp
//   64   lower-case hexadecimal SHA-256 of every byte before it (the checksum)
// Only the plot is kept: what the front end sets for a run (reports, console, observer, the
// intervention file, management rules, weather series and trends, the language, threads) is not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ModelState;

inline constexpr std::uint32_t kSnapshotFormat = 1;

struct SnapshotHeader {
    std::uint32_t format = kSnapshotFormat;
    std::string program;        ///< version of the program that wrote it
    std::string inputIdentity;  ///< SHA-256 (hexadecimal) of the run file's bytes
    int record = 0;             ///< position of the record in the run file, from 1
    int replicate = 1;          ///< replicate of the record, from 1
    int year = 0;               ///< the last finished year
};

// Why a snapshot cannot be read: a sentence without the file's name ("it is truncated", ...).
struct SnapshotError {
    std::string reason;
};

// The snapshot of `st` at the end of year head.year.
std::string WriteSnapshot(const ModelState& st, const SnapshotHeader& head);

// The header of a snapshot once its magic, format, program version `program` and checksum are
// checked; throws SnapshotError naming what is wrong.
SnapshotHeader ReadSnapshotHeader(std::string_view bytes, std::string_view program);

// Puts the plot of a snapshot into `st` (after the checks of ReadSnapshotHeader); the front end's
// fields of `st` stay as they are. Throws SnapshotError when a field is out of its range; `st`
// may then hold part of the snapshot.
SnapshotHeader RestoreSnapshot(std::string_view bytes, std::string_view program, ModelState& st);

// Lower-case hexadecimal SHA-256 of the bytes: the identity of a run file.
std::string InputIdentity(std::string_view runFileText);
