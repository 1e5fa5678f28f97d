#include "devicecomm/peer.h"
#include "core/settings.h"
#include "tools/terminal_sim.h"
