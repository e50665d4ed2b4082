// The PJL job header and trailer of a device context (job control calls
// them through its JobCalls).
#pragma once

#include <vlmplat/windows.h>

struct CorePDEV;

// FALSE when the header cannot be written as the job's settings ask (the last
// error names the driver file at fault); nothing was written then.
BOOL Core_WriteJobHeader(CorePDEV* pdev);
void Core_WriteJobTrailer(CorePDEV* pdev);
