// The check that guards a join's inputs from its own output, shared by the
// window and the command line.
#pragma once

#include <string>

#include "file_io.h"
#include "join_job.h"

// True when Output names one of Inputs: the same file when both exist,
// however each was reached (link, another spelling), and otherwise the same
// absolute path. Creating such an output would empty an input before it is
// read.
bool OutputNamesInput(TFileLayer& Files, const std::string& Output, const TInputList& Inputs);
