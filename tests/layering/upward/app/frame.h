#pragma once
// The frame may use the ground.
#include "core/ranks.h"
