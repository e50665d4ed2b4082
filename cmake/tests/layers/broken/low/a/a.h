#pragma once
#include "high/b/b.h"
