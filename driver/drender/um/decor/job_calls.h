// The calls job control makes up the layers: the page decorations of this
// folder, with the PJL job header and trailer its caller gives.
#pragma once

#include "jobctl/jobctl.h"

JobCalls Decor_JobCalls(BOOL (*writeHeader)(CorePDEV* pdev), void (*writeTrailer)(CorePDEV* pdev));
