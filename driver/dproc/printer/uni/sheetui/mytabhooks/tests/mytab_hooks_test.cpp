// The My Tab page hooks.
#include <gtest/gtest.h>

#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/tests/page_rig.h"
