// A finished unit as bytes and back, so that a unit computed by another process of an MPI run
// reaches the process that writes the outputs (same program on every rank: values travel as
// they are held).
#pragma once

#include <string>

#include "ensemble/unit_run.h"

std::string EncodeUnit(const UnitOutput& out);
UnitOutput DecodeUnit(const std::string& bytes);
