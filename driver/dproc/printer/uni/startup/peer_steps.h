// The attach and detach steps that the localisation, document-defaults,
// constraint and version code of this library carries out, as the start-up sequence calls them.
#pragma once

// Attach: open VLMDRVXD.VPD beside the library, build the model record and
// fill the option and display-string tables, the message pools, the
// device-message table and the model's version texts from it. False when
// memory ran out for the model (what was built is kept for the detach).
bool RunLocalisationPass();
// Attach: zero the constraint header and load VLMDRVXC.VPD into it and the
// constraint tables.
void LoadConstraintRules();
// Attach: the version texts of VLMDRVX_.VPD, VLMDRVXM.VPD and the constraint header.
void ReadVersionEntries();
// Detach: free the constraint tables and zero their header.
void FreeConstraintRules();
// Detach (part of FreeDeviceDescription): free the device-message table.
void FreeDeviceMessages();
// Detach: free the installer's error messages that the pass loaded.
void FreeInstallerMessages();
