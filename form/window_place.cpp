#include "window_place.h"

#include <algorithm>

namespace {

constexpr int LayoutDpi = 96;

// As the system scales a length: rounded to the nearest pixel.
int Scaled(int Value, int Dpi) {
    return (Value * Dpi + LayoutDpi / 2) / LayoutDpi;
}

// The client area every control fits in, at 96 dpi; the controls keep their
// places whatever the window's size.
constexpr TPlace Controls[] = {Layout::ListBox1, Layout::Button1, Layout::Button2,
                               Layout::Edit1,    Layout::Button3, Layout::Label1,
                               Layout::Label2,   Layout::Label3,  Layout::ProgressBar1};

int ControlsRight() {
    int right = 0;
    for (const TPlace& place : Controls)
        right = std::max(right, place.Left + place.Width);
    return right;
}

int ControlsBottom() {
    int bottom = 0;
    for (const TPlace& place : Controls)
        bottom = std::max(bottom, place.Top + place.Height);
    return bottom;
}

// Start and Length along one axis, moved and shrunk into the area's span,
// never shorter than Least; what still does not fit hangs past the far end.
void Fit(int& Start, int& Length, int Least, int AreaStart, int AreaLength) {
    Length = std::max(std::min(Length, AreaLength), Least);
    Start = std::max(std::min(Start, AreaStart + AreaLength - Length), AreaStart);
}

} // namespace

TWindowPlace PlaceWindow(const TPlace& Area, int Dpi, const TFrameMargins& Frame) {
    if (Dpi <= 0)
        Dpi = LayoutDpi;
    TWindowPlace place{{Layout::Form.Left, Layout::Form.Top, Scaled(Layout::Form.Width, Dpi),
                        Scaled(Layout::Form.Height, Dpi)},
                       0,
                       0};
    place.MinWidth = std::min(Scaled(ControlsRight(), Dpi) + Frame.Left + Frame.Right, place.Outer.Width);
    place.MinHeight = std::min(Scaled(ControlsBottom(), Dpi) + Frame.Top + Frame.Bottom, place.Outer.Height);
    Fit(place.Outer.Left, place.Outer.Width, place.MinWidth, Area.Left, Area.Width);
    Fit(place.Outer.Top, place.Outer.Height, place.MinHeight, Area.Top, Area.Height);
    return place;
}

TPlace PlaceDialog(const TPlace& Area, const TPlace& Outer, int MinWidth, int MinHeight) {
    TPlace place = Outer;
    Fit(place.Left, place.Width, std::min(MinWidth, Outer.Width), Area.Left, Area.Width);
    Fit(place.Top, place.Height, std::min(MinHeight, Outer.Height), Area.Top, Area.Height);
    return place;
}

TPlace PlaceMessage(const TPlace& Area, int Width, int Height, int MinWidth, int MinHeight) {
    const TPlace centred{Area.Left + (Area.Width - Width) / 2, Area.Top + (Area.Height - Height) / 2, Width,
                         Height};
    return PlaceDialog(Area, centred, MinWidth, MinHeight);
}
