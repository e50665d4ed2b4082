#include "../../high/b/b.h"
