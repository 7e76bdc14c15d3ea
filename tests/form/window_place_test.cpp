// Where the window goes on a screen, for every view: the layout's place
// where it fits, moved and shrunk into the available area where it does
// not, never below the size that shows every control.
#include <gtest/gtest.h>

#include "window_place.h"

namespace {

struct TPlaceCase {
    const char* Name;
    TPlace Area;
    int Dpi;
    TFrameMargins Frame;
    TPlace Outer;
    int MinWidth, MinHeight;
};

// The controls reach 593 x 379 of the client area at 96 dpi.
// clang-format off
const TPlaceCase PlaceCases[] = {
    {"Fits",                  {0, 0, 1920, 1080},    96,  {},             {192, 107, 611, 414},  593, 379},
    {"FitsExactly",           {0, 0, 803, 521},      96,  {},             {192, 107, 611, 414},  593, 379},
    {"FrameCountsTowardsMin", {0, 0, 1920, 1080},    96,  {4, 30, 4, 4},  {192, 107, 611, 414},  601, 413},
    {"FrameWiderThanSlack",   {0, 0, 1920, 1080},    96,  {8, 31, 8, 8},  {192, 107, 611, 414},  609, 414},
    {"MovedLeftAndUp",        {0, 0, 700, 500},      96,  {},             {89, 86, 611, 414},    593, 379},
    {"PanelOnTheLeft",        {300, 0, 1620, 1080},  96,  {},             {300, 107, 611, 414},  593, 379},
    {"SecondScreenLeft",      {-1280, 0, 1280, 1024}, 96, {},             {-611, 107, 611, 414}, 593, 379},
    {"Scale2On1280x800",      {0, 0, 1280, 800},     192, {},             {58, 0, 1222, 800},   1186, 758},
    {"Scale2OnTaskbarScreen", {0, 0, 1280, 760},     192, {},             {58, 0, 1222, 760},    1186, 758},
    {"ShrunkToTheMinimum",    {0, 0, 1200, 700},     192, {},             {0, 0, 1200, 758},     1186, 758},
    {"Scale1_5",              {0, 0, 1366, 728},     144, {},             {192, 107, 917, 621},  890, 569},
    {"QtScaledBy2",           {0, 0, 640, 400},      96,  {1, 1, 1, 1},   {29, 0, 611, 400},     595, 381},
};
// clang-format on

void PrintTo(const TPlaceCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class WindowPlaceTest : public testing::TestWithParam<TPlaceCase> {};

TEST_P(WindowPlaceTest, PlacesAsTheCaseSays) {
    const TPlaceCase& c = GetParam();
    const TWindowPlace place = PlaceWindow(c.Area, c.Dpi, c.Frame);
    EXPECT_EQ(place.Outer.Left, c.Outer.Left);
    EXPECT_EQ(place.Outer.Top, c.Outer.Top);
    EXPECT_EQ(place.Outer.Width, c.Outer.Width);
    EXPECT_EQ(place.Outer.Height, c.Outer.Height);
    EXPECT_EQ(place.MinWidth, c.MinWidth);
    EXPECT_EQ(place.MinHeight, c.MinHeight);
}

INSTANTIATE_TEST_SUITE_P(Form, WindowPlaceTest, testing::ValuesIn(PlaceCases),
                         [](const testing::TestParamInfo<TPlaceCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A message box stands in the middle of the available area, a pixel nearer
// its top left where it cannot be exactly; one larger than the area keeps
// its title bar on the screen, shrunk where the view can shrink it.
TEST(MessagePlace, CentredAndKeptOnTheScreen) {
    struct TCase {
        TPlace Area;
        int Width, Height, MinWidth, MinHeight;
        TPlace Place;
    };
    const TCase cases[] = {
        {{0, 0, 1024, 768}, 300, 100, 300, 100, {362, 334, 300, 100}},
        {{100, 50, 800, 600}, 301, 101, 301, 101, {349, 299, 301, 101}},
        {{-1280, 0, 1280, 1024}, 200, 100, 200, 100, {-740, 462, 200, 100}},
        {{0, 0, 800, 600}, 200, 700, 200, 700, {300, 0, 200, 700}}, // cannot shrink
        {{0, 0, 800, 600}, 200, 700, 200, 300, {300, 0, 200, 600}}, // shrunk to the area
    };
    for (const TCase& c : cases) {
        const TPlace place = PlaceMessage(c.Area, c.Width, c.Height, c.MinWidth, c.MinHeight);
        EXPECT_EQ(place.Left, c.Place.Left) << c.Area.Left << ' ' << c.Width;
        EXPECT_EQ(place.Top, c.Place.Top) << c.Area.Top << ' ' << c.Height;
        EXPECT_EQ(place.Width, c.Place.Width);
        EXPECT_EQ(place.Height, c.Place.Height);
    }
}

} // namespace
