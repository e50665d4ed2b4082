// The size of the middle-server login record (`InterimUIRecord`) that the
// user's store and a sheet's work area both hold.
#pragma once

#include <vlmplat/windows.h>

inline constexpr DWORD kInterimUIRecordSize = 4472;
