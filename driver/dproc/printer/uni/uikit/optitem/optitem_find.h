// Option items (OPTITEM) of the common property sheet UI, as a host's core
// driver hands them to a plug-in's pages: finding one by its public id or
// its name, and selecting one of its parameters by name.
#pragma once

#include <vlmplat/compstui.h>
#include <vlmplat/windows.h>

// An item's or a parameter's name below 0x10000 is a resource id, anything
// else the address of a text.
inline bool IsResourceName(ULONG_PTR value) { return value < 0x10000; }

POPTITEM FindOptItemByPubId(POPTITEM items, DWORD count, BYTE pubId);
// The first of `count` items whose name is `name`: a value below 0x10000 is
// a resource id and matches an item whose pName is that id; a larger value
// is a text and matches an item whose pName is an equal text. Null when none.
POPTITEM FindOptItemByName(POPTITEM items, DWORD count, ULONG_PTR name);
// Sel := the first OPTPARAM whose pData matches `data` (a resource id on its
// low 16 bits, a text from 0x10000 up), else 0.
void SelectOptParamByName(POPTITEM item, ULONG_PTR data);
