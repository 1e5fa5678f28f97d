#pragma once
#include "core/settings.h"

// The export settings of the example line "004711;2024-03-01 08:00:00;0I;3".
inline void UseExampleExportSettings()
{
    BaseSet.LenNumber = 6;
    BaseSet.FormatTime = "yyyy-MM-dd HH:mm:ss";
    BaseSet.SpaceCharIndex = 2;
    BaseSet.ExportOrder = 0;
    BaseSet.EnableStatus = true;
    BaseSet.LenStatus = 2;
    BaseSet.EnableSensorID = true;
    BaseSet.LenSensorID = 0;
}
