// The search for the driver's private settings block inside any DEVMODE: the
// UI procedure library meets DEVMODEs of other versions and of other drivers
// and finds its OEMDEV by its head rather than at a fixed offset.
#pragma once

#include <vlmplat/wintypes.h>

#include "records/oemdev.h"

// The OEMDEV inside the driver-private bytes of `dm` (the dmDriverExtra bytes
// from dmSize): the first position whose bytes start with the head
// {7,664; "SPLX"; 1} and that leaves room for the whole 7,664-byte block
// inside those bytes. Null without an error code when dmDriverExtra is below
// 12; null with ERROR_INVALID_DATA when no position qualifies; null with
// ERROR_INVALID_PARAMETER for a null DEVMODE.
const OEMDEV* FindOEMDevPtr(const DEVMODEW* dm);
OEMDEV* FindOEMDevPtr(DEVMODEW* dm);
