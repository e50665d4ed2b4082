#include "high/b/b.h"
#include "low/a/a.h"
#include "low/c/c.h"
