// Where the window goes on a screen, decided once for every view: the
// layout's place where it fits, otherwise moved and, if need be, shrunk into
// the screen's available area, never below the size that shows every
// control.
#pragma once

#include "layout.h"

// The frame's share of the outer size, on each side of the client area.
struct TFrameMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TWindowPlace {
    TPlace Outer;  // the frame, on the screen
    int MinWidth;  // the smallest outer size that still shows every
    int MinHeight; // control, or the layout's own size when that is smaller
};

// Every size of the layout is scaled by Dpi / 96 (a view whose pixels are
// already the layout's passes 96); the layout's corner is taken as it
// stands, in the view's screen coordinates. Area is the screen's available
// area and Frame the window's frame, in the same pixels. Where even the
// minimum does not fit, the window keeps its top left corner, and so its
// title bar, on the screen.
TWindowPlace PlaceWindow(const TPlace& Area, int Dpi, const TFrameMargins& Frame);

// Where a dialog whose frame stands at Outer goes in the available Area: as
// it is where it fits; otherwise shrunk to the area, never below MinWidth x
// MinHeight (its frame included), and moved the least that brings it inside.
// What even its minimum cannot fit keeps its top left corner, and so its
// title bar, on the screen.
TPlace PlaceDialog(const TPlace& Area, const TPlace& Outer, int MinWidth, int MinHeight);

// Where a message box whose frame is Width x Height goes: centred in the
// available Area (a pixel nearer the top left where it cannot be exactly),
// then fitted there as PlaceDialog fits a dialog. Centred on the screen
// rather than on the window, as the window may stand anywhere.
TPlace PlaceMessage(const TPlace& Area, int Width, int Height, int MinWidth, int MinHeight);
