// Reading and writing the stored driver password (records/drv_user_pass.h).
#pragma once

#include <vlmplat/windows.h>

#include "records/drv_user_pass.h"

// 1 when the value was read with exactly 76 bytes.
BOOL QAPI_GetDrvUserPass(HANDLE printer, DrvUserPassRecord* out);
BOOL QAPI_SetDrvUserPass(HANDLE printer, const DrvUserPassRecord* record);
