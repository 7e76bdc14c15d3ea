// The window's layout at 96 pixels per inch, for every view and its tests:
// where the window opens and its outer size, each control's place in the
// client area, and the order Tab walks the controls in. Views scale it to
// their screen.
#pragma once

struct TPlace {
    int Left, Top, Width, Height;
};

namespace Layout {

inline constexpr TPlace Form{192, 107, 611, 414}; // outer frame, on the screen
inline constexpr TPlace ListBox1{13, 16, 580, 185};
inline constexpr TPlace Button1{16, 216, 129, 33};
inline constexpr TPlace Button2{488, 320, 105, 33};
inline constexpr TPlace Edit1{96, 323, 377, 28};
inline constexpr TPlace Button3{488, 208, 105, 33};
inline constexpr TPlace Label1{192, 216, 281, 73};
inline constexpr TPlace Label2{16, 330, 73, 17};
inline constexpr TPlace Label3{96, 362, 377, 17};
// Shown only while a join runs, in the free band above Edit1.
inline constexpr TPlace ProgressBar1{16, 296, 577, 17};

inline constexpr int ListItemHeight = 13;

// The controls that take the focus, in tab order; labels and the progress
// bar take none.
enum class TTabStop { ListBox1, Button1, Button2, Edit1, Button3 };
inline constexpr TTabStop TabOrder[] = {TTabStop::ListBox1, TTabStop::Button1, TTabStop::Button2,
                                        TTabStop::Edit1, TTabStop::Button3};

} // namespace Layout
