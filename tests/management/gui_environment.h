#pragma once
// Included by the files whose tests need the GUI application: it is registered once per test program,
// however many of its files include this.
#include "enrolment_support.h"

inline ::testing::Environment *const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);
