// Everything the driver takes from the platform.
#pragma once

#include "wintypes.h"
#include "base.h"
#include "text.h"
#include "registry.h"
#include "spooler.h"
#include "security.h"
#include "trace.h"
#include "gdi.h"
#include "user.h"
#include "gdi32.h"
#include "wingdi.h"
#include "winuser.h"
#include "commctrl.h"
#include "useract.h"
#include "compstui.h"
#include "commdlg.h"
