#include "low/a/a.h"
#include "high/b/tests/helper.h"
