// The Configure page's mapping of the option table and the device's answers.
#include "pages/configure/configure_mapping.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace {

constexpr char kInTray[] = "OpInTray";
constexpr size_t kInTrayLength = sizeof kInTray - 1;

// A device text: usable only when terminated inside its field and not empty.
bool Answer(const char* field, size_t size, std::string* out) {
  const size_t n = strnlen(field, size);
  if (n == 0 || n == size) return false;
  out->assign(field, n);
  return true;
}

int FindValue(const OptionRecord* list, const std::string& keyword) {
  int i = 0;
  for (const OptionRecord* v = list; v && v->keyword[0]; v = NextOptionRow(v), ++i)
    if (strcasecmp(v->keyword, keyword.c_str()) == 0) return i;
  return -1;
}

const OptionRecord* FindId(const OptionRecord* list, LONG id) {
  for (const OptionRecord* v = list; v && v->keyword[0]; v = NextOptionRow(v))
    if (v->id == id) return v;
  return nullptr;
}

}  // namespace

bool HasPrefixNoCase(LPCSTR text, LPCSTR prefix) {
  return text && prefix && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

int InTrayRowNumber(LPCSTR keyword) {
  if (!HasPrefixNoCase(keyword, kInTray)) return -1;
  int n = 0;
  for (LPCSTR p = keyword + kInTrayLength; *p >= '0' && *p <= '9' && n < 100000; ++p) n = n * 10 + (*p - '0');
  return n;
}

int ValueCount(const DeviceOptionRow& row) {
  int n = 0;
  for (const OptionRecord* v = row.values; v && v->keyword[0]; v = NextOptionRow(v)) ++n;
  return n;
}

const OptionRecord* ValueAt(const DeviceOptionRow& row, DWORD position) {
  DWORD i = 0;
  for (const OptionRecord* v = row.values; v && v->keyword[0]; v = NextOptionRow(v), ++i)
    if (i == position) return v;
  return nullptr;
}

int FirstValueWithPrefix(const DeviceOptionRow& row, LPCSTR prefix) {
  int i = 0;
  for (const OptionRecord* v = row.values; v && v->keyword[0]; v = NextOptionRow(v), ++i)
    if (HasPrefixNoCase(v->keyword, prefix)) return i;
  return -1;
}

void CascadeInTrays(const DeviceOptionTable* table, DWORD* index, int rowPos, DWORD valuePos) {
  if (!table || rowPos < 0 || rowPos >= DEVOPTION_MAX_OPTIONS) return;
  const int n = InTrayRowNumber(table[rowPos].keyword);
  const OptionRecord* chosen = ValueAt(table[rowPos], valuePos);
  if (n < 0 || !chosen) return;
  const bool installed = HasPrefixNoCase(chosen->keyword, "Ena");
  for (int i = 0; table[i].keyword[0] && i < DEVOPTION_MAX_OPTIONS; ++i) {
    const int other = InTrayRowNumber(table[i].keyword);
    if (i == rowPos || other < 0 || (installed ? other >= n : other <= n)) continue;
    const int to = FirstValueWithPrefix(table[i], installed ? "Ena" : "Dis");
    if (to >= 0) index[i] = DWORD(to);
  }
}

bool ApplyOptionAnswers(const DeviceOptionTable* table, const ModelLibOptionEntry* entries, DWORD count,
                        DevOption* devOption) {
  if (!table || !entries || !devOption) return false;
  bool moved = false;
  for (DWORD i = 0; i < count && i < DEVOPTION_MAX_OPTIONS && table[i].keyword[0]; ++i) {
    std::string answer;
    if (!Answer(entries[i].answer, sizeof entries[i].answer, &answer)) continue;
    const int at = FindValue(table[i].values, answer);
    if (at < 0 || devOption->OptionIndex[i] == DWORD(at)) continue;
    devOption->OptionIndex[i] = DWORD(at);
    moved = true;
  }
  return moved;
}

void ApplyTrayAnswers(const ModelLibTrayRecord* records, DWORD count, const MediaTypeLists* lists,
                      TrayMediaGates gates, const DevOption& tmpl, DevOption* devOption) {
  if (!records || !lists || !devOption) return;
  const OptionRecord* media[6] = {lists->sizes, lists->orientations, lists->types,
                                  lists->weights, lists->colours,    lists->prePunched};
  const bool wanted[6] = {true, true, true, gates.weight, gates.colourPunch, gates.colourPunch};
  for (DWORD t = 0; t < count && t < DEVOPTION_TRAY_COUNT; ++t) {
    DevOptionTray& row = devOption->InTrayInfo[t];
    const DevOptionTray& model = tmpl.InTrayInfo[t];
    const LONG modelIds[6] = {model.paperId, LONG(SHORT(model.trayFlag)), model.mediaType,
                              model.mediaWeight, model.mediaColor, model.prePunched};
    for (int k = 0; k < 6; ++k) {
      if (!wanted[k]) continue;
      const char* field = records[t].answers[k];
      const size_t n = strnlen(field, sizeof records[t].answers[k]);
      if (n == sizeof records[t].answers[k]) continue;  // no terminator: not an answer
      std::string keyword(field, n);
      if (keyword.empty()) {
        const OptionRecord* fallback = FindId(media[k], modelIds[k]);
        if (!fallback) continue;
        keyword = fallback->keyword;
      }
      const int at = FindValue(media[k], keyword);
      if (at < 0) continue;
      const LONG id = OptionRowAt(media[k], at)->id;
      switch (k) {
        case 0: row.paperId = SHORT(id); break;
        case 1: row.trayFlag = WORD(id); break;
        case 2: row.mediaType = SHORT(id); break;
        case 3: row.mediaWeight = SHORT(id); break;
        case 4: row.mediaColor = SHORT(id); break;
        default: row.prePunched = BYTE(id); break;
      }
    }
  }
}
