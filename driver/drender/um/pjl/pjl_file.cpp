// Loading VLMDRVXM.VPD: the three template sections into per-context lists
// and the key selection of "PJL_Encryption".
#include "pjl_internal.h"
#include "records/pjl_file_records.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "datafile/datafile.h"

namespace pjl {
namespace {

void CopyName(char out[PJL_NAME_SIZE], const char* field) {
  std::memcpy(out, field, PJL_NAME_SIZE - 1);
  out[PJL_NAME_SIZE - 1] = 0;
}

// Each loader sets `damaged` when the file names data past its end: the file
// was cut short, and what it would have said is lost.
// The list and its texts are one block (freed with one free()): the records
// first, then the texts end to end, then the end marker's empty text.
PjlCommandTemplate* LoadTemplates(const Bytes& file, DWORD first, DWORD count, DWORD capacity, bool& damaged) {
  // Every template needs its header in the file: that bounds the count.
  const DWORD most = file.size / DWORD(sizeof(PjlTemplateHeader));
  if (count > most) count = most;
  struct Kept {
    char name[PJL_NAME_SIZE];
    size_t offset;
  };
  std::vector<Kept> kept;
  std::vector<char> texts;
  try {
    DWORD at = first;
    for (DWORD i = 0; i < count; ++i) {
      PjlTemplateHeader head;
      if (!file.Record(at, &head)) {
        damaged = true;
        break;
      }
      Kept t{};
      CopyName(t.name, head.name);
      const DWORD textLength = head.textLength, textOffset = head.textOffset, next = head.next;
      // A length of 0 (at least 1 is required) is an empty text; longer texts are cut.
      DWORD n = textLength == 0 ? 0 : (textLength < capacity ? textLength : capacity) - 1;
      if (n > 0 && (textOffset > file.size || n > file.size - textOffset)) damaged = true;
      if (textOffset <= file.size && n > file.size - textOffset) n = file.size - textOffset;
      // An unnamed template would end the array early; it is left out instead.
      if (t.name[0]) {
        t.offset = texts.size();
        texts.resize(texts.size() + n + 1, 0);
        if (n && !file.Read(textOffset, texts.data() + t.offset, n)) texts[t.offset] = 0;
        kept.push_back(t);
      }
      // A chain that loops or points backwards ends the walk.
      if (next <= at) break;
      at = next;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const size_t records = (kept.size() + 1) * sizeof(PjlCommandTemplate);
  auto* block = static_cast<char*>(calloc(1, records + texts.size() + 1));
  if (!block) return nullptr;
  auto* templates = reinterpret_cast<PjlCommandTemplate*>(block);
  char* text = block + records;
  if (!texts.empty()) std::memcpy(text, texts.data(), texts.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    std::memcpy(templates[i].name, kept[i].name, PJL_NAME_SIZE);
    templates[i].text = text + kept[i].offset;
  }
  templates[kept.size()].text = text + texts.size();
  return templates;
}

PjlCommandGroup* LoadSection(const Bytes& file, LPCSTR name, DWORD capacity, bool& damaged) {
  DWORD section = PJL_FindSection(file.data, file.size, name);
  if (!section) return nullptr;
  PjlSectionHeader head;
  if (!file.Record(section, &head)) return nullptr;
  DWORD count = head.count, index = head.indexOffset;
  if (count > PJL_MAX_GROUPS) count = PJL_MAX_GROUPS;
  DWORD offsets[PJL_MAX_GROUPS] = {};
  DWORD available = 0;
  while (available < count && file.Dword(index + available * 4, &offsets[available])) ++available;
  if (available < count) damaged = true;
  auto* groups = static_cast<PjlCommandGroup*>(calloc(size_t(available) + 1, sizeof(PjlCommandGroup)));
  if (!groups) return nullptr;
  DWORD kept = 0;
  for (DWORD g = 0; g < available; ++g) {
    PjlGroupHeader head;
    if (!file.Record(offsets[g], &head)) {
      damaged = true;
      continue;
    }
    PjlCommandGroup& group = groups[kept];
    CopyName(group.name, head.name);
    if (group.name[0] == 0) continue;  // an empty name would end the list
    group.templates = LoadTemplates(file, head.firstTemplate, head.templateCount, capacity, damaged);
    ++kept;
  }
  return groups;
}

void PJL_LoadEncryptionSettings(const Bytes& file, PjlTemplateSet* set) {
  DWORD section = PJL_FindSection(file.data, file.size, "PJL_Encryption");
  PjlSectionHeader head;
  DWORD table = 0;
  PjlKeyValueTable rows;
  if (!section || !file.Record(section, &head) || !file.Dword(head.indexOffset, &table) || !file.Record(table, &rows))
    return;
  const DWORD rowSize = DWORD(sizeof(VpdKeyValueRow64));
  for (DWORD r = 0; r < rows.rowCount; ++r) {
    VpdKeyValueRow64 row;
    const DWORD at = rows.rowsOffset + r * rowSize;
    if (!file.Record(at, &row) || at < rows.rowsOffset) break;
    char key[sizeof row.key + 1] = {}, value[sizeof row.value + 1] = {};
    std::memcpy(key, row.key, sizeof row.key);
    std::memcpy(value, row.value, sizeof row.value);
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
  PjlFileHeader fileHead;
  if (!file.Record(0, &fileHead)) return 0;
  const DWORD end = fileHead.sectionsEnd;
  DWORD at = PJL_FIRST_SECTION;
  while (true) {
    PjlSectionHeader head;
    if (!file.Read(at, &head, DWORD(PJL_SECTION_SEARCH_SIZE))) return 0;
    char sectionName[sizeof head.name + 1] = {};
    std::memcpy(sectionName, head.name, sizeof head.name);
    if (EqualNoCase(sectionName, name)) return at < end ? at : 0;
    // A chain that loops or points backwards ends the search.
    if (head.next >= end || head.next <= at) return 0;
    at = head.next;
  }
}

void PJL_LoadTemplatesFromBytes(PjlTemplateSet* set, const BYTE* data, DWORD size) {
  if (!set) return;
  *set = PjlTemplateSet{nullptr, nullptr, nullptr, 1, 0, FALSE};
  if (!data) return;
  Bytes file{data, size};
  PjlFileHeader head{};
  bool damaged = !file.Record(0, &head) || head.sectionsEnd > size;
  set->beginPage = LoadSection(file, "BeginPage", PJL_PAGE_TEXT_SIZE, damaged);
  set->startCommand = LoadSection(file, "PJL_StartCommand", PJL_TEXT_SIZE, damaged);
  set->endCommand = LoadSection(file, "PJL_EndCommand", PJL_TEXT_SIZE, damaged);
  PJL_LoadEncryptionSettings(file, set);
  set->damaged = damaged ? TRUE : FALSE;
}

void PJL_LoadTemplates(PjlTemplateSet* set, LPCWSTR path) {
  if (!set) return;
  *set = PjlTemplateSet{nullptr, nullptr, nullptr, 1, 0, FALSE};
  DataFile* file = path ? DataFile_OpenW(path) : nullptr;
  if (!file) return;
  DWORD size = DataFile_Size(file);
  std::vector<BYTE> bytes;
  // The template file is small; a size beyond any sane template file is refused.
  if (size > 0 && size <= (64u << 20)) {
    bytes.resize(size);
    LONG got = DataFile_Read(file, bytes.data(), size, 0);
    if (got > 0) PJL_LoadTemplatesFromBytes(set, bytes.data(), DWORD(got));
    if (got != LONG(size)) set->damaged = TRUE;
  }
  DataFile_Close(file);
}

void PJL_FreeTemplates(PjlTemplateSet* set) {
  if (!set) return;
  FreeList(set->beginPage);
  FreeList(set->startCommand);
  FreeList(set->endCommand);
  *set = PjlTemplateSet{nullptr, nullptr, nullptr, 1, 0, FALSE};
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
