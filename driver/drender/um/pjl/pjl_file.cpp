// Loading VLMDRVXM.VPD: the three template sections into per-context lists
// and the key selection of "PJL_Encryption".
#include "pjl_internal.h"

#include <cstdlib>
#include <vector>

#include "datafile/datafile.h"

namespace pjl {
namespace {

// Section header: name[32], first element, next, count, index offset. Only
// the first 40 bytes are read when sections are searched.
const DWORD kSectionHead = 40;
const DWORD kGroupHead = 40;
const DWORD kTemplateHead = 44;
const DWORD kRowSize = 64;

void CopyName(char out[PJL_NAME_SIZE], const BYTE* field) {
  std::memcpy(out, field, PJL_NAME_SIZE - 1);
  out[PJL_NAME_SIZE - 1] = 0;
}

PjlCommandTemplate* LoadTemplates(const Bytes& file, DWORD first, DWORD count, DWORD capacity) {
  // Every template needs its 44-byte header in the file: that bounds the count.
  if (count > file.size / kTemplateHead) count = file.size / kTemplateHead;
  auto* templates = static_cast<PjlCommandTemplate*>(calloc(size_t(count) + 1, sizeof(PjlCommandTemplate)));
  if (!templates) return nullptr;
  DWORD at = first;
  DWORD kept = 0;
  for (DWORD i = 0; i < count; ++i) {
    BYTE head[kTemplateHead];
    if (!file.Read(at, head, sizeof head)) break;
    PjlCommandTemplate& t = templates[kept];
    CopyName(t.name, head);
    DWORD textLength, textOffset, next;
    std::memcpy(&textLength, head + 32, 4);
    std::memcpy(&textOffset, head + 36, 4);
    std::memcpy(&next, head + 40, 4);
    // A length of 0 (at least 1 is required) is an empty text; longer texts are cut.
    DWORD n = textLength == 0 ? 0 : (textLength < capacity ? textLength : capacity) - 1;
    if (textOffset <= file.size && n > file.size - textOffset) n = file.size - textOffset;
    if (n && !file.Read(textOffset, t.text, n)) n = 0;
    t.text[n] = 0;
    // An unnamed template would end the array early; it is left out instead.
    if (t.name[0]) ++kept;
    else std::memset(&t, 0, sizeof t);
    // A chain that loops or points backwards ends the walk.
    if (next <= at) break;
    at = next;
  }
  return templates;
}

PjlCommandGroup* LoadSection(const Bytes& file, LPCSTR name, DWORD capacity) {
  DWORD section = PJL_FindSection(file.data, file.size, name);
  if (!section) return nullptr;
  DWORD count = 0, index = 0;
  if (!file.Dword(section + 40, &count) || !file.Dword(section + 44, &index)) return nullptr;
  if (count > PJL_MAX_GROUPS) count = PJL_MAX_GROUPS;
  DWORD offsets[PJL_MAX_GROUPS] = {};
  DWORD available = 0;
  while (available < count && file.Dword(index + available * 4, &offsets[available])) ++available;
  auto* groups = static_cast<PjlCommandGroup*>(calloc(size_t(available) + 1, sizeof(PjlCommandGroup)));
  if (!groups) return nullptr;
  DWORD kept = 0;
  for (DWORD g = 0; g < available; ++g) {
    BYTE head[kGroupHead];
    if (!file.Read(offsets[g], head, sizeof head)) continue;
    PjlCommandGroup& group = groups[kept];
    CopyName(group.name, head);
    if (group.name[0] == 0) continue;  // an empty name would end the list
    DWORD templateCount, firstTemplate;
    std::memcpy(&templateCount, head + 32, 4);
    std::memcpy(&firstTemplate, head + 36, 4);
    group.templates = LoadTemplates(file, firstTemplate, templateCount, capacity);
    ++kept;
  }
  return groups;
}

void LoadEncryption(const Bytes& file, PjlTemplateSet* set) {
  DWORD section = PJL_FindSection(file.data, file.size, "PJL_Encryption");
  DWORD index = 0, table = 0, rowCount = 0, rows = 0;
  if (!section || !file.Dword(section + 44, &index) || !file.Dword(index, &table) ||
      !file.Dword(table, &rowCount) || !file.Dword(table + 4, &rows))
    return;
  for (DWORD r = 0; r < rowCount; ++r) {
    BYTE row[kRowSize];
    if (!file.Read(rows + r * kRowSize, row, sizeof row) || rows + r * kRowSize < rows) break;
    char key[33] = {}, value[33] = {};
    std::memcpy(key, row, 32);
    std::memcpy(value, row + 32, 32);
    LONG v = DataFile_ParseInt(value);
    if (v <= 0) continue;
    if (EqualNoCase(key, "EncKeyID")) set->encKeyId = v;
    else if (EqualNoCase(key, "ModelID")) set->modelId = v;
  }
}

void FreeList(PjlCommandGroup* list) {
  if (!list) return;
  for (PjlCommandGroup* g = list; g->name[0]; ++g) free(g->templates);
  free(list);
}

}  // namespace
}  // namespace pjl

using namespace pjl;

DWORD PJL_FindSection(const BYTE* data, DWORD size, LPCSTR name) {
  Bytes file{data, size};
  DWORD end = 0;
  if (!file.Dword(4, &end)) return 0;
  DWORD at = 8;
  while (true) {
    BYTE head[kSectionHead];
    if (!file.Read(at, head, sizeof head)) return 0;
    char sectionName[33] = {};
    std::memcpy(sectionName, head, 32);
    if (EqualNoCase(sectionName, name)) return at < end ? at : 0;
    DWORD next;
    std::memcpy(&next, head + 36, 4);
    // A chain that loops or points backwards ends the search.
    if (next >= end || next <= at) return 0;
    at = next;
  }
}

void PJL_LoadTemplatesFromBytes(PjlTemplateSet* set, const BYTE* data, DWORD size) {
  if (!set) return;
  *set = PjlTemplateSet{nullptr, nullptr, nullptr, 1, 0};
  if (!data) return;
  Bytes file{data, size};
  set->beginPage = LoadSection(file, "BeginPage", PJL_PAGE_TEXT_SIZE);
  set->startCommand = LoadSection(file, "PJL_StartCommand", PJL_TEXT_SIZE);
  set->endCommand = LoadSection(file, "PJL_EndCommand", PJL_TEXT_SIZE);
  LoadEncryption(file, set);
}

void PJL_LoadTemplates(PjlTemplateSet* set, LPCWSTR path) {
  if (!set) return;
  *set = PjlTemplateSet{nullptr, nullptr, nullptr, 1, 0};
  DataFile* file = path ? DataFile_OpenW(path) : nullptr;
  if (!file) return;
  DWORD size = DataFile_Size(file);
  std::vector<BYTE> bytes;
  // The template file is small; a size beyond any sane template file is refused.
  if (size > 0 && size <= (64u << 20)) {
    bytes.resize(size);
    LONG got = DataFile_Read(file, bytes.data(), size, 0);
    if (got > 0) PJL_LoadTemplatesFromBytes(set, bytes.data(), DWORD(got));
  }
  DataFile_Close(file);
}

void PJL_FreeTemplates(PjlTemplateSet* set) {
  if (!set) return;
  FreeList(set->beginPage);
  FreeList(set->startCommand);
  FreeList(set->endCommand);
  *set = PjlTemplateSet{nullptr, nullptr, nullptr, 1, 0};
}

const PjlCommandGroup* PJL_FindGroup(const PjlCommandGroup* list, LPCSTR name) {
  if (!list || !name) return nullptr;
  for (const PjlCommandGroup* g = list; g->name[0]; ++g)
    if (std::strcmp(g->name, name) == 0) return g;
  return nullptr;
}

int PJL_FindTemplate(const PjlCommandTemplate* templates, LPCSTR name) {
  int i = 0;
  if (!templates) return 0;
  for (; templates[i].name[0]; ++i)
    if (name && std::strcmp(templates[i].name, name) == 0) return i;
  return i;
}
