// The platform's file layer with a trash: the desktop's trash on Linux
// (through GIO), the Recycle Bin on Windows (through the shell). Apart from
// SystemFileLayer() so that only a program that trashes links what the
// trash needs (target join_trash).
#pragma once

#include "file_io.h"

// The platform's layer, with Trash moving files to the user's trash.
TFileLayer& SystemFileLayerWithTrash();
