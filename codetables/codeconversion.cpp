/*
 * Holds one array of code pairs, split into four consecutive runs, that stays all zero until
 * FillCodeConversionTable copies the included constant data over it.
 */
#include "codetables/codeconversion.h"

#include <cstring>
#include <iterator>

namespace {
#include "codetables/codeconversiontable.inc"
} // namespace

const int CodeConversionRunSize[4] = {CodeRun1Size, CodeRun2Size, CodeRun3Size, CodeRun4Size};
// Each start is the sum of the sizes before it, so the included data must keep its runs in this
// order.
const int CodeConversionRunStart[4] = {0, CodeRun1Size, CodeRun1Size + CodeRun2Size, CodeRun1Size + CodeRun2Size + CodeRun3Size};
const int CodeConversionTableSize = CodeRun1Size + CodeRun2Size + CodeRun3Size + CodeRun4Size;
CodePair CodeConversionTable[std::size(CodeConversionData)];
int SystemCodePage = 0;

static_assert(std::size(CodeConversionData) == CodeRun1Size + CodeRun2Size + CodeRun3Size + CodeRun4Size);

void FillCodeConversionTable()
{
    std::memcpy(CodeConversionTable, CodeConversionData, sizeof(CodeConversionData));
}
