// The field checks' host over the window system (edit controls, message
// boxes, focus): the one the checks use unless a test sets its own.
#pragma once

#include "stores/inputrules/inputrules.h"

const FieldDialogHost* WindowFieldDialogHost();
