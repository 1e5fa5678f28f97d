// A test peer may include the product.
#include "devicecomm/peer.h"
