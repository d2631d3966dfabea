#pragma once

#include <string>

// A file name (as the system encodes it) in the form names are compared by
// when case does not count: ASCII names byte by byte, any other by Unicode
// case folding. Two names are the same without regard to case when their
// folded forms are equal.
std::string FoldedName(const char* encodedName);
