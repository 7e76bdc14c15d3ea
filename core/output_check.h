// The check that guards a join's inputs from its own output, shared by the
// window and the command line.
#pragma once

#include <string>

#include "file_io.h"
#include "join_job.h"

// True when Output may name one of Inputs, and creating it could so empty an
// input before it is read: when Output exists, an input that is the same
// file (however reached: link, another spelling) or whose identity cannot be
// asked for a reason other than its absence; when it does not, an input
// whose path names the same place. Files are asked about, never opened.
bool OutputNamesInput(TFileLayer& Files, const std::string& Output, const TInputList& Inputs);
