// The table of the popups' dialog procedures (dialogs/popup_table.cpp), above
// every dialog folder; the library's start-up hands it to the launchers.
#pragma once

#include <span>

#include "dialogs/launch/launch.h"

std::span<const PopupProcRow> PopupProcTable();
