#pragma once
#include "low/c/c.h"
#include "model/elsewhere.h"
#include "own.h"
