// The escape state of a device record over its life cycle.
#pragma once

#include "pdev/corepdev.h"

// Draws the record's secret at enable.
void Esc_InitRecord(CorePDEV* p);
// DrvResetPDEV: the new record of the same device context keeps its secret.
void Esc_CarryOver(CorePDEV* from, CorePDEV* to);
// Frees what the escapes kept, at disable.
void Esc_FreeRecord(CorePDEV* p);
