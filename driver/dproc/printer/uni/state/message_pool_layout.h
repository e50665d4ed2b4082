// The layout of a message pool: the start-up allocates the six pools and the
// localisation pass fills them, so both read these from here.
#pragma once

#define MESSAGE_POOL_SLOTS 999
#define MESSAGE_POOL_SLOT_UNITS 350  // UTF-16 units per slot, the terminator included
#define MESSAGE_POOL_BYTES (MESSAGE_POOL_SLOTS * MESSAGE_POOL_SLOT_UNITS * 2)
static_assert(MESSAGE_POOL_BYTES == 699300);
#define MESSAGE_POOL_COUNT 6
