#pragma once
class TDM;

// Brings the open database of dm to the current schema, with the door-access part's recomputation when
// its column is added: the program's start and the set-up wizard's departments step.
void UpgradeProgramDatabase(TDM &dm);
