#pragma once
#include "core/operatorrights.h"

class QWidget;

// Creates the rights check boxes of the operators page inside container, one group per area:
// C_Power<N> with the area's caption, then C_Power<N>_<k> per item. The page lays them out.
void CreateRightsCheckboxes(QWidget *container);

// The check boxes found below page -> fourteen words; an area ticked without items is 0, words
// 3, 11 and 12 are 0.
TRightsWords ReadRightsCheckboxes(const QWidget *page);

// Fourteen words -> the check boxes: a granted area ticks its box and shows its items' bits; an area
// not granted (bit 0 clear, or the word 1) unticks the box and all its items.
void ShowRightsCheckboxes(QWidget *page, const TRightsWords &words);
