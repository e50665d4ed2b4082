// The page decorations job control calls at its points of a job.
#pragma once

#include "jobctl/jobctl.h"

// Sets the decoration entries of `calls`; the PJL header and trailer are the
// caller's to set.
void Decor_FillJobCalls(JobCalls* calls);
