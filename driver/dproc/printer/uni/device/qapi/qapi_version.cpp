#include "device/qapi/qapi_version.h"

#include <string.h>
#include <strings.h>

#include <new>

#include "model/device_description.h"
#include "records/devoption.h"

namespace {

struct VersionRow {
  const char* name;
  double value;
  bool newApi;
};
const VersionRow kVersions[] = {
    {"VERSION_INVALIDATE", 0, false}, {"VERSION_3_0", 3.0, false}, {"VERSION_3_1", 3.1, false},
    {"VERSION_3_3", 3.3, false},      {"VERSION_4_0", 4.0, false}, {"VERSION_51_1", 51.1, false},
    {"VERSION_4_2", 4.2, true},       {"VERSION_5_0", 5.0, true},  {"VERSION_5_21", 5.21, true},
    {"VERSION_5_211", 5.211, true},
};

const DeviceOptionRow* Row(const DeviceOptionTable* table, LPCSTR keyword) {
  return table ? FindDeviceOption(table, keyword) : nullptr;
}

const OptionRecord* Value(const DeviceOptionTable* table, LPCSTR keyword, int index) {
  const DeviceOptionRow* row = Row(table, keyword);
  if (!row || index < 0) return nullptr;
  const OptionRecord* value = OptionRowAt(row->values, index);
  return value && value->keyword[0] ? value : nullptr;
}

LPCSTR Selected(const DevOption* devOption, const DeviceOptionTable* table, LPCSTR keyword) {
  const DeviceOptionRow* row = Row(table, keyword);
  if (!row || !devOption || row->index < 0 || row->index >= DEVOPTION_MAX_OPTIONS) return nullptr;
  const OptionRecord* value = Value(table, keyword, int(devOption->OptionIndex[row->index]));
  return value ? value->keyword : nullptr;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int KeywordEquals(LPCSTR text, LPCSTR name) {
  if (!text || !name) return 1;
  return strcasecmp(text, name) == 0 ? 0 : 1;
}

int OpMachine_GetCount(const DeviceOptionTable* table) {
  const DeviceOptionRow* row = Row(table, "OpMachine");
  return row ? CountOptionRows(row->values) : 0;
}
int OpMachinePhase_GetCount(const DeviceOptionTable* table) {
  const DeviceOptionRow* row = Row(table, "OpMachinePhase");
  return row ? CountOptionRows(row->values) : 0;
}
LPCSTR OpMachine_GetKeyword(const DeviceOptionTable* table, int index) {
  const OptionRecord* v = Value(table, "OpMachine", index);
  return v ? v->keyword : nullptr;
}
LPCSTR OpMachinePhase_GetKeyword(const DeviceOptionTable* table, int index) {
  const OptionRecord* v = Value(table, "OpMachinePhase", index);
  return v ? v->keyword : nullptr;
}
LPCWSTR OpMachine_GetDisplayName(const DeviceOptionTable* table, int index) {
  const OptionRecord* v = Value(table, "OpMachine", index);
  return v ? reinterpret_cast<const OptionRow144*>(v)->displayName : nullptr;
}
LPCWSTR OpMachinePhase_GetDisplayName(const DeviceOptionTable* table, int index) {
  const OptionRecord* v = Value(table, "OpMachinePhase", index);
  return v ? reinterpret_cast<const OptionRow144*>(v)->displayName : nullptr;
}
LPCSTR OpMachine_GetSelected(const DevOption* devOption, const DeviceOptionTable* table) {
  return Selected(devOption, table, "OpMachine");
}
LPCSTR OpMachinePhase_GetSelected(const DevOption* devOption, const DeviceOptionTable* table) {
  return Selected(devOption, table, "OpMachinePhase");
}

int OpMachinePhase_FindIndex(const DeviceOptionTable* table, LPCSTR phase) {
  if (!phase) return -1;
  int n = OpMachinePhase_GetCount(table);
  for (int i = 0; i < n; ++i) {
    LPCSTR k = OpMachinePhase_GetKeyword(table, i);
    if (k && KeywordEquals(k, phase) == 0) return i;
  }
  return -1;
}

LPCSTR QAPI_GetVersionText(const DeviceDescription* desc, LPCSTR machine) {
  if (!desc || !machine || !desc->MachineList) return nullptr;
  for (LONG m = 0; m < desc->MachineCount && desc->MachineList[m].name[0]; ++m) {
    const MachineRow& row = desc->MachineList[m];
    if (KeywordEquals(row.name, machine) != 0 || !row.items) continue;
    for (LONG i = 0; i < row.itemCount && row.items[i].key[0]; ++i)
      if (KeywordEquals(row.items[i].key, "QAPIVersion") == 0) return row.items[i].value;
    return nullptr;
  }
  return nullptr;
}

QapiVersionNode* QAPI_ParseVersionList(LPCSTR text) {
  QapiVersionNode* head = nullptr;
  QapiVersionNode** tail = &head;
  const char* p = text;
  while (p && *p) {
    while (IsBlank(*p)) ++p;
    const char* end = strchr(p, ',');
    if (!end) end = p + strlen(p);
    const char* last = end;
    while (last > p && IsBlank(last[-1])) --last;
    size_t n = size_t(last - p);
    auto* node = new (std::nothrow) QapiVersionNode{0, new (std::nothrow) char[n + 1], nullptr};
    if (!node || !node->name) {
      delete node;
      break;
    }
    memcpy(node->name, p, n);
    node->name[n] = 0;
    for (const VersionRow& row : kVersions)
      if (strcasecmp(node->name, row.name) == 0) node->version = row.value;
    *tail = node;
    tail = &node->next;
    p = *end ? end + 1 : end;
  }
  return head;
}

void QAPI_FreeVersionList(QapiVersionNode* list) {
  while (list) {
    QapiVersionNode* next = list->next;
    delete[] list->name;
    delete list;
    list = next;
  }
}

double QAPI_PickVersion(const QapiVersionNode* list, int index) {
  if (!list) return 0;
  if (!list->next || index < 0) return list->version;
  for (int i = 0; list; ++i, list = list->next)
    if (i == index) return list->version;
  return 0;
}

BOOL QAPI_HasPhaseVersions(LPCSTR text) {
  QapiVersionNode* list = QAPI_ParseVersionList(text);
  BOOL more = list && list->next;
  QAPI_FreeVersionList(list);
  return more;
}

BOOL QAPI_IsNewApiVersion(double version) {
  for (const VersionRow& row : kVersions)
    if (row.value == version) return row.newApi;
  return FALSE;
}

double QAPI_GetVersionForMachine(const DeviceDescription* desc, const DeviceOptionTable* table, LPCSTR machine,
                                 LPCSTR phase) {
  int phaseIndex = OpMachinePhase_FindIndex(table, phase);
  QapiVersionNode* list = QAPI_ParseVersionList(QAPI_GetVersionText(desc, machine));
  double version = QAPI_PickVersion(list, phaseIndex);
  QAPI_FreeVersionList(list);
  return version;
}

double QAPI_GetDeviceApiVersion(const DeviceDescription* desc, const DevOption* devOption,
                                const DeviceOptionTable* table) {
  return QAPI_GetVersionForMachine(desc, table, OpMachine_GetSelected(devOption, table),
                                   OpMachinePhase_GetSelected(devOption, table));
}
