// The per-user caches of printer-resident colour profiles: for each printer
// and user three lists (RGB source, simulation, destination) under
// "Software\<maker>\<driver>\<printer>\Printer Resident\<kind> Profiles",
// a REG_DWORD count and one 172-byte REG_BINARY row per profile ("RGBSc0",
// "ICCSm0", "DESTi0", ...). In memory a list is a zeroed block of 12 rows.
#pragma once

#include <vlmplat/windows.h>

constexpr DWORD kProfileEntrySize = 172;
constexpr DWORD kProfileListRows = 12;

// The block is always set (none only when it cannot be allocated); the
// count only when the stored count was read, so the caller presets it. A
// stored count above the block's 12 rows reads 12.
void ReadResidentRGBProfiles(HANDLE printer, BYTE** block, DWORD* count);
void ReadResidentSimulationProfiles(HANDLE printer, BYTE** block, DWORD* count);
void ReadResidentDestinationProfiles(HANDLE printer, BYTE** block, DWORD* count);
void WriteResidentRGBProfiles(HANDLE printer, const BYTE* rows, DWORD count);
void WriteResidentSimulationProfiles(HANDLE printer, const BYTE* rows, DWORD count);
void WriteResidentDestinationProfiles(HANDLE printer, const BYTE* rows, DWORD count);
