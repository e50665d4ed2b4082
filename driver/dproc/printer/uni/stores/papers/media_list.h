// The per-tray media the document keeps (paper type, basis weight, colour,
// pre-punched) as the Paper Setting dialog and the device media list show
// them: which columns a model has and the tray rows of the installed-options
// block.
#pragma once

#include <vlmplat/windows.h>

#include "model/device_description.h"
#include "records/devoption.h"

enum MediaColumn { kMediaTray, kMediaSize, kMediaOrient, kMediaType, kMediaWeight, kMediaColor, kMediaHole };
// Whether the model's media dialogs show `column`: never size or orientation;
// weight, colour and holes only with their switches; then by the type of the
// model's media dialog (1 all, 2 all but weight, 3 tray and type, other none).
bool IsMediaColumnShown(const DeviceDescription* desc, MediaColumn column);

// The paper sources of the model other than the automatic tray, in order:
// at most the ten rows the settings and the installed-options block hold.
int MediaTrayRows(const DeviceDescription* desc, const OptionRecord* rows[10]);

// The row of those sources (0-based) that the per-tray media dialog opens
// on for the source in use `source`: that source, unless it is the
// automatic tray or the rules marked it with their warning; then the next
// source of the model's order that is neither. 0 when none is.
int MediaTrayStartRow(const DeviceDescription* desc, LONG source);

// Writes the keyword and id of each such source into its tray row of the
// installed-options block (never past its ten rows: the encryption key
// follows them); returns the rows written.
int MediaTypeList_WriteTrayRows(const DeviceDescription* desc, DevOption* devOption);
