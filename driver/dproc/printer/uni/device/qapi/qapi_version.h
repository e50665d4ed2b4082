// The device-API version of the selected machine and phase: the version
// table, the machine's "QAPIVersion" list of the model description (one
// version name per phase) and the installed options "OpMachine" and
// "OpMachinePhase" that select the entry.
#pragma once

#include <vlmplat/windows.h>

#include "model/device_options.h"

struct DeviceDescription;
struct DevOption;

// One parsed entry of a version list.
struct QapiVersionNode {
  double version;  // 0 when the name is not in the table
  char* name;
  QapiVersionNode* next;
};

// 0 when equal ignoring case over the whole of both texts.
int KeywordEquals(LPCSTR text, LPCSTR name);

int OpMachine_GetCount(const DeviceOptionTable* table);
int OpMachinePhase_GetCount(const DeviceOptionTable* table);
LPCSTR OpMachine_GetKeyword(const DeviceOptionTable* table, int index);
LPCSTR OpMachinePhase_GetKeyword(const DeviceOptionTable* table, int index);
LPCWSTR OpMachine_GetDisplayName(const DeviceOptionTable* table, int index);
LPCWSTR OpMachinePhase_GetDisplayName(const DeviceOptionTable* table, int index);
LPCSTR OpMachine_GetSelected(const DevOption* devOption, const DeviceOptionTable* table);
LPCSTR OpMachinePhase_GetSelected(const DevOption* devOption, const DeviceOptionTable* table);
int OpMachinePhase_FindIndex(const DeviceOptionTable* table, LPCSTR phase);

LPCSTR QAPI_GetVersionText(const DeviceDescription* desc, LPCSTR machine);
QapiVersionNode* QAPI_ParseVersionList(LPCSTR text);
void QAPI_FreeVersionList(QapiVersionNode* list);
double QAPI_PickVersion(const QapiVersionNode* list, int index);
BOOL QAPI_HasPhaseVersions(LPCSTR text);
BOOL QAPI_IsNewApiVersion(double version);
double QAPI_GetVersionForMachine(const DeviceDescription* desc, const DeviceOptionTable* table, LPCSTR machine,
                                 LPCSTR phase);
double QAPI_GetDeviceApiVersion(const DeviceDescription* desc, const DevOption* devOption,
                                const DeviceOptionTable* table);
