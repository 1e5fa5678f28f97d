#pragma once
#include <cstdint>

// Pairs of Chinese double-byte codes: GBK to Big5, Big5 to GBK, and within GBK simplified to
// traditional and back. Filled once at start-up; the program keeps the table for its whole run.
struct CodePair
{
    std::uint32_t source;
    std::uint32_t target;
};

extern const int CodeConversionRunStart[4];
extern const int CodeConversionRunSize[4];
extern const int CodeConversionTableSize;
extern CodePair CodeConversionTable[];
// The system's ANSI code page, stored by the start-up just before the fill.
extern int SystemCodePage;

void FillCodeConversionTable();
