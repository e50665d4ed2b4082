// Test hook of the description-file reader: makes DataFile_Open behave as if
// no memory were left for the copy, so that the read-from-file path runs.
#pragma once

void DataFile_SetForceNoCopy(bool force);
