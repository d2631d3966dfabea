#pragma once

// Texts a time field is given (hand-written in the settings file) and what
// the field then holds, as Qt's mask "09:99" fits them: the model's rule
// (TimeMask::Fitted) and the real field are both checked against it.
struct TimeFittingCase {
    const char* given;
    const char* fitted;
};

inline constexpr TimeFittingCase TimeFittingCases[] = {
    {"07:30", "07:30"},    {"7:30", "07:30"},     {" 7:30", "07:30"},    {"7 :30", "07:30"},   {"23:5 ", "23:5 "},
    {"abc", "  :  "},      {"", "  :  "},         {"  :  ", "  :  "},    {"__:__", "  :  "},   {"25:99", "25:99"},
    {"07:30:00", "07:30"}, {"9:00:00", "9 :00"},  {"1:30:00", "1 :30"},  {"1234", "12:34"},   {"0730", "07:30"},
    {"12:3", "12:3 "},     {"1:2", "1 :2 "},      {"7", "7 :  "},        {"07-30", "07:30"},   {"07.30", "07:30"},
    {"07:3a", "07:3 "},    {"a7:30", "7 :30"},    {"12:345", "12:34"},   {"123:45", "12:34"},  {" 12:30", " 1:23"},
    {"12 :30", "12:30"},   {"1 2:30", "12:30"},   {"07:30 ", "07:30"},   {":30", "  :30"},     {"12:", "12:  "},
    {"  :3 ", "  :3 "},    {"07:_0", "07:0 "},    {"7:5", "7 :5 "},      {" :  ", "  :  "},    {"2 :  ", "2 :  "},
};
