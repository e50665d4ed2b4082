// The face table shared by the engine's font objects.
#pragma once

#include <vlmplat/gdifont.h>

// The file of a face in a style, its character set and the face's own
// spelling in the table; false for an unknown face or a missing file.
bool VlmFaceOf(const WCHAR* faceName, BOOL bold, BOOL italic, const char** path, BYTE* charSet,
               const WCHAR** canonical);
