/*
 * Defines two process-wide import counters, both starting at zero.
 */
#include "core/progress.h"

int ImportTotal = 0;
int ImportSucceeded = 0;
