#pragma once
#include "platform/inifile.h"
#include "app/programstart.h"
