#include "../top/top.h"
