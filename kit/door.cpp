// The one session record of the process, holding its defaults from load.
#include "kit/door.h"

DoorSession door;
