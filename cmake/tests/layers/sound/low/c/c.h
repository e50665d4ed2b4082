#pragma once
#include "low/a/a.h"
