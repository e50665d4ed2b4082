#include "high/b/b.h"
#include "low/testing/fixture.h"
