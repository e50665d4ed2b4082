// Lists rebuilt row by row from their sections, with the ids the driver gives
// each key, and the other builds of the localisation pass.
#include "stores/localize/builders.h"

#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "stores/localize/tables.h"
#include "model/file_access.h"
#include "model/switches.h"
#include "records/oemdev_values.h"

namespace {

// Pairs a section key with the id that goes into the row's head. Ids are fixed per key, so they
// need not follow a key's place in its table or section: "Text_AdobeRGB1998" is third in its table
// but has id 128.
struct KeyId {
  const char* key;
  LONG id;
};

// Ten keys for a list of nine options. The built-in rows stop at "Color_Custom", so
// "Color_Disable" can enter the list only when a model section names it; LookupKey still knows its
// id 9.
const KeyId kColorSetting[] = {{"Color_Auto", 0}, {"Color_Doc", 1},  {"Color_Photo", 2}, {"Color_Presen", 3},
                               {"Color_DTP", 4},  {"Color_Web", 5},  {"Color_CAD", 6},   {"Color_ICM", 7},
                               {"Color_Custom", 8}, {"Color_Disable", 9}};
// Text keys; the image and graphics keys replace the prefix "Text_".
const KeyId kRgbProfile[] = {{"Text_DeviceRGB", 0},       {"Text_sRGB", 1},          {"Text_AdobeRGB1998", 128},
                             {"Text_AppleRGB", 129},      {"Text_CIERGB", 130},      {"Text_ColorMatchRGB", 131},
                             {"Text_NTSC1953", 132},      {"Text_PAL", 133},         {"Text_SMPTE_C", 134},
                             {"Text_sRGB_MS", 135},       {"Text_WideGamutRGB", 136}, {"Text_SMPTE_240M", 137},
                             {"Text_EFIRGB", 138},        {"Text_sRGB_Standard", 139}, {"Text_ProPhotoRGB", 140},
                             {"Text_BlueAdjust", 141},    {"Text_RGBProf_SameAs", 2}};
const KeyId kColorMatch[] = {{"Text_Vivid", 0}, {"Text_Photographic", 1}, {"Text_Proof", 2}, {"Text_Match", 3},
                             {"Text_RGBColorMatch_SameAs", 4}};
const KeyId kGray[] = {{"Text_4Color", 0}, {"Text_BandG", 1}, {"Text_BlackOnly", 2}, {"Text_RGBGray_SameAs", 3}};
// "Graph_" keys only for the graphics kind.
const KeyId kHalftone[] = {{"Text_UltraDetail", 0}, {"Text_Detail", 1},        {"Text_Smooth", 2},
                           {"Graph_HalftoneText", 3}, {"Graph_HalftoneImage", 4}, {"Text_Halftone_SameAs", 5}};
const KeyId kOverlaySwitch[] = {{"Ovl_Nosetting", 0}, {"Ovl_Host_Create", 1}, {"Ovl_Host_Print", 2},
                                {"Ovl_Device_Print", 3}, {"Ovl_Host_CreateShare", 4}};
const KeyId kPrintWithBlack[] = {{"PrnBk_TextAndGraphics", 0}, {"PrnBk_All", 1}, {"PrnBk_Text", 2}};
const KeyId kBlackOverPrint[] = {{"BlackOverPrintText", 0}, {"BlackOverPrintTextAndGraphics", 1}};
const KeyId kSimulation[] = {{"Simu_None", 0}, {"Simu_SWOP", 1}, {"Simu_Euroscale", 2}, {"Simu_CommercialPress", 3},
                             {"Simu_TOYO", 4}, {"Simu_DIC", 5},  {"Simu_JapanColor", 6}};
// The ids here are the numbers in the keys, not places in the list.
const KeyId kChkBlankRatio[] = {{"ChkBlankRatio_75", 75}, {"ChkBlankRatio_50", 50}};
// Portrait and landscape share no key. Each list is built strictly from its own table, so a
// landscape key in the portrait section is dropped.
const KeyId kBindingPortrait[] = {{"LongEdgeLeft", oemval::kBindLongEdgeLeft}, {"LongEdgeRight", oemval::kBindLongEdgeRight},
                                   {"ShortEdgeTop", oemval::kBindShortEdgeTop}, {"ShortEdgeBottom", oemval::kBindShortEdgeBottom}};
const KeyId kBindingLandscape[] = {{"LongEdgeTop", oemval::kBindLongEdgeTop}, {"LongEdgeBottom", oemval::kBindLongEdgeBottom},
                                    {"ShortEdgeLeft", oemval::kBindShortEdgeLeft}, {"ShortEdgeRight", oemval::kBindShortEdgeRight}};
const KeyId kPureBlack[] = {{"OT_Auto", 0}, {"OT_PureBlack_OFF", 1}, {"OT_PureBlack_ON", 2}};

// MarkSupportedFinishingPositions copies a row's twelve values as one block into the reserved
// words of the staple option with the same keyword. The order inside a row therefore matters, and
// the zeros of "TwoStaplesCenter" clear those words instead of leaving them alone.
const FinishingPositionRow kStaplePositions[] = {
    {"OneStapleLeftTop", {0, 0, 0, 0, 1, 110, 4, 110, 0, 0, 0, 0}},
    {"OneStapleRightTop", {1, 111, 3, 111, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"TwoStaplesLeft", {0, 0, 0, 0, 1, 112, 6, 112, 1, 112, 7, 113}},
    {"TwoStaplesRight", {1, 113, 5, 114, 0, 0, 0, 0, 1, 113, 7, 113}},
    {"TwoStaplesTop", {1, 114, 5, 114, 1, 114, 6, 112, 0, 0, 0, 0}},
    {"TwoStaplesCenter", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
// Used like the staple table, but against the hole-punch list.
const FinishingPositionRow kPunchPositions[] = {
    {"TwoHolesLeft", {0, 0, 0, 0, 1, 112, 5, 121, 1, 112, 6, 124}},
    {"TwoHolesRight", {1, 113, 4, 118, 0, 0, 0, 0, 1, 113, 6, 124}},
    {"TwoHolesTop", {1, 114, 4, 118, 1, 114, 5, 121, 0, 0, 0, 0}},
    {"ThreeHolesLeft", {0, 0, 0, 0, 1, 112, 8, 122, 1, 112, 9, 125}},
    {"ThreeHolesRight", {1, 113, 7, 119, 0, 0, 0, 0, 1, 113, 9, 125}},
    {"ThreeHolesTop", {1, 114, 7, 119, 1, 114, 8, 122, 0, 0, 0, 0}},
    {"FourHolesLeft", {0, 0, 0, 0, 1, 112, 11, 123, 1, 112, 12, 126}},
    {"FourHolesRight", {1, 113, 10, 120, 0, 0, 0, 0, 1, 113, 12, 126}},
    {"FourHolesTop", {1, 114, 10, 120, 1, 114, 11, 123, 0, 0, 0, 0}},
};

// Makes a built-in row. Everything not set here is zero, so the display name stays empty until a
// section build reads one from the model file.
OptionRow144 Row(const char* key, LONG id) {
  OptionRow144 row{};
  row.head.rowSize = sizeof(OptionRow144);
  CopyNarrowCut(row.head.keyword, sizeof row.head.keyword, key);
  row.head.id = id;
  row.head.iconId = OPTION_ICON_WARNING;
  return row;
}

// A list's storage: built-in rows and working rows of one size.
struct ListStore {
  // BuiltList points at this string's characters, so the name must not change once Finish has run.
  std::string name;
  // What ResetBuilders copies back; nothing writes here after Add.
  std::vector<OptionRow144> builtIn;
  // The rows handed out by FindBuiltList and rewritten in place by the loaders. The vector is
  // never resized after Add, which keeps those pointers valid.
  std::vector<OptionRow144> rows;
};

// The text key of a kind: "Text_X" becomes "Img_X" or "Graph_X".
std::string KindKey(const char* textKey, const char* prefix) {
  // Skips the five characters of "Text_", so the key must begin with them; both callers test that
  // first. "Text_sRGB" with "Img_" gives "Img_sRGB".
  return std::string(prefix) + (textKey + 5);
}

// Owns the lists. Each store sits behind its own pointer because BuiltList keeps raw addresses
// into it: they hold while `stores` grows and when the registry itself is moved.
struct Registry {
  std::vector<std::unique_ptr<ListStore>> stores;
  std::vector<BuiltList> lists;

  // A list of `capacity` options whose built-in rows are the first keys of `keys`.
  void Add(const std::string& name, DWORD capacity, const std::vector<OptionRow144>& builtIn) {
    // One row more than the capacity is allocated, and that last row keeps an empty keyword, which
    // marks the end of the list.
    auto store = std::make_unique<ListStore>();
    store->name = name;
    store->builtIn.assign(capacity + 1, OptionRow144{});
    // The empty rows carry their size too, so each row of the list has a valid rowSize.
    for (DWORD i = 0; i < capacity + 1; ++i) store->builtIn[i].head.rowSize = sizeof(OptionRow144);
    // Built-in rows beyond the capacity are dropped. The RGB table has 17 keys, so a list of 3
    // keeps DeviceRGB, sRGB and AdobeRGB1998 while the ".Full" list of 17 keeps them all.
    for (DWORD i = 0; i < builtIn.size() && i < capacity; ++i) store->builtIn[i] = builtIn[i];
    // The working rows start as the built-in ones, so a list can be used before any model file has
    // been loaded.
    store->rows = store->builtIn;
    stores.push_back(std::move(store));
  }
  // Turns a key table into built-in rows for one kind. Only "Text_" keys take the kind's prefix;
  // other keys are used as written.
  template <size_t N>
  void AddKeys(const std::string& name, DWORD capacity, const KeyId (&keys)[N], const char* prefix = "Text_") {
    std::vector<OptionRow144> rows;
    for (const KeyId& k : keys) {
      std::string key = std::strncmp(k.key, "Text_", 5) == 0 ? KindKey(k.key, prefix) : k.key;
      // Leaves out the graphics-only keys for text and images. The halftone table then yields four
      // rows with ids 0, 1, 2 and 5 for those kinds, and six rows for graphics, matching the
      // capacities given in TheRegistry.
      if (std::strncmp(k.key, "Graph_", 6) == 0 && std::strcmp(prefix, "Graph_") != 0) continue;
      rows.push_back(Row(key.c_str(), k.id));
    }
    Add(name, capacity, rows);
  }
  // Call once, after the last Add: a list added later would not appear in `lists`, and a second
  // call would enter each list twice. The row count includes the empty end row, so it is the
  // capacity plus one.
  void Finish() {
    for (auto& s : stores)
      lists.push_back(BuiltList{s->name.c_str(), s->rows.data(), s->builtIn.data(), static_cast<DWORD>(s->rows.size())});
  }
};

// The prefixes serve both as the start of the section names and as the start of the keys inside
// them.
const char* const kKinds[3] = {"Text_", "Img_", "Graph_"};

// Built on first use and kept for the life of the process. The capacities here are repeated by
// hand in the Load functions below; the two must agree, since BuildFromSection clears capacity
// plus one rows and would otherwise write past the list or leave old rows in it.
Registry& TheRegistry() {
  static Registry r = [] {
    Registry reg;
    reg.AddKeys("Overlay_Switch", 5, kOverlaySwitch);
    reg.AddKeys("ColorSetting", 9, kColorSetting);
    reg.AddKeys("PrintWithBlack_op", 3, kPrintWithBlack);
    reg.AddKeys("BlackOverPrint_op", 2, kBlackOverPrint);
    // No built-in options: the list holds blank rows until a model section fills it.
    reg.Add("RGBProf", 3, {});
    for (const char* kind : kKinds) {
      std::string k(kind);
      reg.AddKeys(k + "RGBProf", 3, kRgbProfile, kind);
      // The same keys again with room for all of them; LoadColorProfileLists fills both lists from
      // one section.
      reg.AddKeys(k + "RGBProf.Full", 17, kRgbProfile, kind);
      reg.AddKeys(k + "RGBColorMatch", 5, kColorMatch, kind);
      reg.AddKeys(k + "RGBGray", 4, kGray, kind);
      // Graphics has the two extra "Graph_" keys, hence six options instead of four.
      reg.AddKeys(k + "Halftone", k == "Graph_" ? 6 : 4, kHalftone, kind);
      // Destination lists: three rows, the last one empty.
      reg.Add(k + "Destination", 2, {Row((k + "DestAuto").c_str(), 0), Row((k + "Destination_SameAs").c_str(), 1)});
    }
    reg.AddKeys("SimulationProf", 7, kSimulation);
    reg.Add("DestinationProf", 1, {});
    reg.Add("Simu_CMYKGray", 3, {});
    reg.AddKeys("ChkBlankRatio_op", 2, kChkBlankRatio);
    reg.AddKeys("BindingEdge_PRN_Portrait", 4, kBindingPortrait);
    reg.AddKeys("BindingEdge_PRN_Landscape", 4, kBindingLandscape);
    reg.AddKeys("ColAdj_PureBlack", 3, kPureBlack);
    reg.Finish();
    return reg;
  }();
  return r;
}

// Compares without regard to letter case, after putting the kind's prefix on "Text_" keys. Other
// table keys match under whichever prefix is given, so "Graph_HalftoneText" is found for text and
// images too and the caller has to sort that out. `id` is left untouched when nothing matches.
template <size_t N>
bool LookupKey(const KeyId (&keys)[N], const char* key, const char* prefix, LONG* id) {
  for (const KeyId& k : keys) {
    bool textKey = std::strncmp(k.key, "Text_", 5) == 0;
    std::string wanted = textKey ? KindKey(k.key, prefix) : k.key;
    if (EqualsNoCase(wanted.c_str(), key)) {
      *id = k.id;
      return true;
    }
  }
  return false;
}

// The common section build: zero the list, then one row per accepted element
// in listed order while the list has room. `capacity` counts options.
bool BuildFromSection(DataFile* file, const char* section, OptionRow144* list, DWORD capacity,
                      const std::function<bool(const char*, DWORD, LONG*)>& rule, bool zeroWhenMissing = false) {
  // Returns false when there is no list, file or section. The rows then stay as they were, unless
  // zeroWhenMissing asks for an emptied list.
  if (!list) return false;
  DWORD entry = file ? DataFile_FindEntry(file, section) : 0;
  if (entry == 0) {
    if (zeroWhenMissing) {
      std::memset(list, 0, sizeof(OptionRow144) * (capacity + 1));
      for (DWORD i = 0; i <= capacity; ++i) list[i].head.rowSize = sizeof(OptionRow144);
    }
    return false;
  }
  // Clears the end row as well, so that fewer options than before leave no old ones behind. This
  // also wipes the row sizes, which is why they are set again next.
  std::memset(list, 0, sizeof(OptionRow144) * (capacity + 1));
  for (DWORD i = 0; i <= capacity; ++i) list[i].head.rowSize = sizeof(OptionRow144);
  const std::vector<DWORD> offsets = SectionListedOffsets(file, entry);
  DWORD next = 0;
  // `position` counts the listed elements and `next` the rows filled. If the rule rejects the
  // second of three elements, the first and third land in rows 0 and 1 without a gap. Stopping at
  // the capacity keeps the end row empty.
  for (DWORD position = 0; position < offsets.size() && next < capacity; ++position) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, offsets[position], key);
    LONG id = 0;
    if (!rule(key, position, &id)) continue;
    OptionRow144& row = list[next++];
    CopyNarrowCut(row.head.keyword, sizeof row.head.keyword, key);
    row.head.id = id;
    row.head.iconId = OPTION_ICON_WARNING;
    // The name comes from the model file. The key table supplies only the id, so a renamed option
    // keeps its meaning for the driver.
    ReadElementText(file, offsets[position], row.displayName, 48);
  }
  // True means the section was found, even if no element was accepted and the list is now empty.
  return true;
}

// A rule that drops elements whose key is not in the table. It refers to the table and the prefix
// instead of copying them, so both must outlive the rule; the tables and literals used here last
// for the whole program.
template <size_t N>
std::function<bool(const char*, DWORD, LONG*)> Strict(const KeyId (&keys)[N], const char* prefix = "Text_") {
  return [&keys, prefix](const char* key, DWORD, LONG* id) { return LookupKey(keys, key, prefix, id); };
}
// A rule that accepts every element. An unknown key still takes a row, with id 0, the id the
// tables used here give to their first key.
template <size_t N>
std::function<bool(const char*, DWORD, LONG*)> Lenient(const KeyId (&keys)[N], const char* prefix = "Text_") {
  return [&keys, prefix](const char* key, DWORD, LONG* id) {
    if (!LookupKey(keys, key, prefix, id)) *id = 0;
    return true;
  };
}
// The id is the element's place in its section. As no element is rejected, it equals the row
// number.
bool ByPosition(const char*, DWORD position, LONG* id) {
  *id = static_cast<LONG>(position);
  return true;
}

// The watermarks the program carries; a description "Watermark" section
// replaces them.
struct ProgramWatermark {
  const char* key;
  const char16_t* title;
  const char16_t* text;
  SHORT style;
  WORD size;
  SHORT angle;
  LONG x, y;
  WORD frame;
};
constexpr ProgramWatermark kProgramWatermarks[] = {
    {"WM_001", u"CONFIDENTIAL", u"Confidential", 1, 200, 0, 0, 0, 2},
    {"WM_002", u"TOP SECRET", u"Top Secret", 3, 48, 0, 28, -36, 3},
    {"WM_003", u"COPY", u"Copy", 3, 48, 0, 28, -36, 3},
    {"WM_004", u"DO NOT COPY", u"Do Not Copy", 3, 48, -45, 50, -50, 3},
    {"WM_005", u"DRAFT", u"Draft", 1, 114, 45, 0, 0, 1},
    {"WM_006", u"FINAL", u"Final", 1, 88, 45, 0, 0, 1},
};

// Also used by ResetBuilders, so it clears the whole structure first, font names included.
void SetProgramWatermarks(WatermarkTables& w) {
  std::memset(&w, 0, sizeof w);
  CopyWideCut(w.noneText, 32, u"<None>");
  // The table has six entries; a new one needs a free slot in `builtIn`, as nothing here checks
  // for room.
  for (size_t i = 0; i < std::size(kProgramWatermarks); ++i) {
    const ProgramWatermark& p = kProgramWatermarks[i];
    OemWmkInfo& r = w.builtIn[i];
    CopyNarrowCut(r.szKey, sizeof r.szKey, p.key);
    CopyWideCut(r.szWmkTitle, 32, p.title);
    CopyWideCut(r.szWmkStr, 129, p.text);
    CopyWideCut(r.szFontName, 32, u"Arial");
    r.nStyle = p.style;
    r.wSize = p.size;
    r.crColor = 0x000000FF;
    r.nAngle = p.angle;
    r.ptWmkPos.x = p.x;
    r.ptWmkPos.y = p.y;
    r.wFrame = p.frame;
    r.bBkGrnd = 1;
  }
  // Starting values for a new watermark, with title and text left empty. LoadWatermarkFontList may
  // replace the font, and LoadBuiltInWatermarks the colour and flags.
  OemWmkInfo& t = w.newTemplate;
  CopyWideCut(t.szFontName, 32, u"Arial");
  t.nStyle = 1;
  t.wSize = 72;
  t.wFrame = 1;
  t.crColor = 0x000000FF;
  t.bBkGrnd = 1;
}

// One set of tables for the process, filled with the program's watermarks on first use and changed
// in place by the loaders.
WatermarkTables& WatermarkStore() {
  static WatermarkTables tables = [] {
    WatermarkTables t;
    SetProgramWatermarks(t);
    return t;
  }();
  return tables;
}

ShopSettings& ShopStore() {
  static ShopSettings s{1, {}, {}};
  return s;
}

}  // namespace

const std::vector<BuiltList>& BuiltLists() { return TheRegistry().lists; }

// The name must match exactly, letter case included. An unknown name gives nullptr, which
// BuildFromSection turns into a plain false. The pointer stays good across loads and resets; only
// the rows behind it change.
OptionRow144* FindBuiltList(const char* name) {
  for (const BuiltList& l : BuiltLists())
    if (std::strcmp(l.name, name) == 0) return l.rows;
  return nullptr;
}

WatermarkTables& GetWatermarkTables() { return WatermarkStore(); }
ShopSettings& GetShopSettings() { return ShopStore(); }

// Puts all the stores back to their built-in state. Most loaders leave their data alone when a
// section is missing, so without a reset before the next model, the previous model's rows would
// show through.
void ResetBuilders() {
  // The row count includes the end row, so the copy also restores the end of the list.
  for (const BuiltList& l : BuiltLists()) std::memcpy(l.rows, l.builtIn, sizeof(OptionRow144) * l.rowCount);
  SetProgramWatermarks(WatermarkStore());
  ShopSettings& s = ShopStore();
  std::memset(&s, 0, sizeof s);
  // The switch is on unless a model's "Tessup" section says otherwise.
  s.consumablesShop = 1;
}

// Fills in position words for the staple and punch options the model lists. It returns 1 on every
// path, so the result does not tell whether a row was changed.
BOOL MarkSupportedFinishingPositions(DeviceDescription* desc) {
  if (!desc || desc->BindingEdge == 1) return 1;  // "4Bind" keeps the position words
  auto apply = [](OptionRecord* list, const FinishingPositionRow* rows, size_t count) {
    if (!list) return;
    for (size_t r = 0; r < count; ++r) {
      for (OptionRecord* row = list; row->keyword[0] != 0; row = NextOptionRow(row)) {
        // Only the 288-byte rows have the reserved words written below. A row of another size ends
        // the walk instead of being skipped.
        if (row->rowSize != sizeof(OptionRow288)) break;
        // Unlike the key lookups above, this match depends on letter case.
        if (std::strcmp(row->keyword, rows[r].key) != 0) continue;
        std::memcpy(reinterpret_cast<OptionRow288*>(row)->reserved, rows[r].values, sizeof rows[r].values);
        break;
      }
    }
  };
  apply(desc->StapleList, kStaplePositions, std::size(kStaplePositions));
  apply(desc->HolePunchList, kPunchPositions, std::size(kPunchPositions));
  return 1;
}

// "Ovl_Host_CreateShare" (id 4) is taken from the section only when the model allows shared
// overlays. Without a description it counts as not shared, and the rejected element leaves no gap
// in the list.
void LoadOverlaySwitchList(DataFile* file, const DeviceDescription* desc) {
  bool shared = desc && desc->Overlay_Shared != 0;
  BuildFromSection(file, "Overlay_Switch", FindBuiltList("Overlay_Switch"), 5,
                   [shared](const char* key, DWORD, LONG* id) {
                     if (!LookupKey(kOverlaySwitch, key, "Text_", id)) return false;
                     return *id != 4 || shared;
                   });
}

// Unknown keys stay in the list with id 0, while the four loaders that follow drop them.
void LoadColorSettingList(DataFile* file) {
  BuildFromSection(file, "ColorSetting", FindBuiltList("ColorSetting"), 9, Lenient(kColorSetting));
}
void LoadPrintWithBlackList(DataFile* file) {
  BuildFromSection(file, "PrintWithBlack_op", FindBuiltList("PrintWithBlack_op"), 3, Strict(kPrintWithBlack));
}
void LoadBlackOverPrintList(DataFile* file) {
  BuildFromSection(file, "BlackOverPrint_op", FindBuiltList("BlackOverPrint_op"), 2, Strict(kBlackOverPrint));
}
void LoadChkBlankRatioList(DataFile* file) {
  BuildFromSection(file, "ChkBlankRatio_op", FindBuiltList("ChkBlankRatio_op"), 2, Strict(kChkBlankRatio));
}
void LoadPureBlackTable(DataFile* file) {
  BuildFromSection(file, "ColAdj_PureBlack", FindBuiltList("ColAdj_PureBlack"), 3, Strict(kPureBlack));
}

void LoadBindingEdgeTables(DataFile* file) {
  // Both lists are emptied first: a missing section leaves its list empty.
  BuildFromSection(file, "BindingEdge_PRN_Portrait", FindBuiltList("BindingEdge_PRN_Portrait"), 4,
                   Strict(kBindingPortrait), true);
  BuildFromSection(file, "BindingEdge_PRN_Landscape", FindBuiltList("BindingEdge_PRN_Landscape"), 4,
                   Strict(kBindingLandscape), true);
}

// Fills the colour lists for all three kinds. Lenient rules keep a model's unknown profiles
// visible, while the simulation list takes only known keys.
void LoadColorProfileLists(DataFile* file) {
  BuildFromSection(file, "RGBProf", FindBuiltList("RGBProf"), 3, ByPosition);
  for (const char* kind : kKinds) {
    std::string k(kind);
    bool graphics = k == "Graph_";
    // The short list takes the section's first three elements and the ".Full" list up to
    // seventeen. If the section is missing, only the graphics pair is emptied; text and images
    // keep their rows.
    BuildFromSection(file, (k + "RGBProf").c_str(), FindBuiltList((k + "RGBProf").c_str()), 3,
                     Lenient(kRgbProfile, kind), graphics);
    BuildFromSection(file, (k + "RGBProf").c_str(), FindBuiltList((k + "RGBProf.Full").c_str()), 17,
                     Lenient(kRgbProfile, kind), graphics);
    BuildFromSection(file, (k + "RGBColorMatch").c_str(), FindBuiltList((k + "RGBColorMatch").c_str()), 5,
                     Lenient(kColorMatch, kind));
    BuildFromSection(file, (k + "RGBGray").c_str(), FindBuiltList((k + "RGBGray").c_str()), 4,
                     Lenient(kGray, kind));
    // LookupKey finds "Graph_" keys under any prefix, so for text and images the rule sets their
    // id back to 0. The row itself is kept, as with any unknown key.
    BuildFromSection(file, (k + "Halftone").c_str(), FindBuiltList((k + "Halftone").c_str()), graphics ? 6 : 4,
                     [kind, graphics](const char* key, DWORD, LONG* id) {
                       // The "Graph_" keys exist for graphics only.
                       if (!LookupKey(kHalftone, key, kind, id) ||
                           (!graphics && std::strncmp(key, "Graph_", 6) == 0))
                         *id = 0;
                       return true;
                     });
  }
  BuildFromSection(file, "SimulationProf", FindBuiltList("SimulationProf"), 7, Strict(kSimulation));
  BuildFromSection(file, "DestinationProf", FindBuiltList("DestinationProf"), 1, ByPosition);
  BuildFromSection(file, "Simu_CMYKGray", FindBuiltList("Simu_CMYKGray"), 3, ByPosition);
}

// Reorders the kind's known destination rows to follow the section, rather than building new ones.
// Kinds other than 1, 2 and 4, and a missing section, return 0 with the list unchanged.
BOOL LoadDestinationProfileList(DataFile* file, int objectKind) {
  const char* kind = objectKind == 1 ? "Text_" : objectKind == 2 ? "Img_" : objectKind == 4 ? "Graph_" : nullptr;
  if (!kind) return 0;
  std::string section = std::string(kind) + "Destination";
  OptionRow144* list = FindBuiltList(section.c_str());
  DWORD entry = file ? DataFile_FindEntry(file, section.c_str()) : 0;
  if (!list || entry == 0) return 0;
  OptionRow144 copy[3];
  // Matches are sought in the rows as they stood before this call, not in the built-in ones. If an
  // earlier load kept just one option, the other is not found again until ResetBuilders has run.
  std::memcpy(copy, list, sizeof copy);
  std::memset(list, 0, sizeof copy);
  for (OptionRow144& row : std::span(list, 3)) row.head.rowSize = sizeof(OptionRow144);
  DWORD offsets[2];
  // At most two elements are taken, so the third row stays empty and ends the list.
  DWORD n = SectionListed(file, entry, offsets, 2);
  for (DWORD k = 0; k < n; ++k) {
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, offsets[k], key);
    const OptionRow144* match = nullptr;
    for (const OptionRow144& c : copy)
      if (c.head.keyword[0] != 0 && EqualsNoCase(c.head.keyword, key)) {
        match = &c;
        break;
      }
    if (!match) break;  // an empty row k ends the list here
    OptionRow144& row = list[k];
    std::memcpy(row.head.keyword, match->head.keyword, sizeof row.head.keyword);
    // The id moves with its key: a section that lists "Text_Destination_SameAs" first gets id 1 in
    // row 0.
    row.head.id = match->head.id;
    row.head.iconId = OPTION_ICON_WARNING;
    // When the file has no text for the element, the earlier name is kept.
    if (!ReadElementText(file, offsets[k], row.displayName, 48))
      std::memcpy(row.displayName, match->displayName, sizeof row.displayName);
  }
  return 1;
}

// Replaces the font names as a whole; without a "WM_Font" section the current names stay.
void LoadWatermarkFontList(DataFile* file) {
  DWORD entry = file ? DataFile_FindEntry(file, "WM_Font") : 0;
  if (entry == 0) return;
  WatermarkTables& w = WatermarkStore();
  std::memset(w.fontNames, 0, sizeof w.fontNames);
  char defaultKey[128];
  DataFile_GetDefaultKey(file, "WM_Font", defaultKey, sizeof defaultKey);
  DWORD offsets[WATERMARK_FONT_COUNT];
  DWORD n = SectionListed(file, entry, offsets, WATERMARK_FONT_COUNT);
  for (DWORD i = 0; i < n; ++i) {
    ReadElementText(file, offsets[i], w.fontNames[i], 32);
    char key[DATAFILE_STRING_BUFFER];
    ReadElementKey(file, offsets[i], key);
    // An empty key never counts as the default. If no listed key matches, new watermarks keep the
    // font they had, which is Arial after a reset.
    if (key[0] != 0 && defaultKey[0] != 0 && EqualsNoCase(key, defaultKey))
      CopyWideCut(w.newTemplate.szFontName, 32, w.fontNames[i]);
  }
}

// A "Watermark" section replaces the built-in watermarks as a set: if it defines two, the
// remaining slots are empty, not left with the program's own. The document template's values are
// applied to new watermarks whether or not there is a section.
void LoadBuiltInWatermarks(DataFile* file, const OEMDEV* documentTemplate) {
  WatermarkTables& w = WatermarkStore();
  DWORD entry = file ? DataFile_FindEntry(file, "Watermark") : 0;
  if (entry != 0) {
    std::memset(w.builtIn, 0, sizeof w.builtIn);
    DWORD offsets[BUILTIN_WATERMARK_COUNT];
    DWORD n = SectionListed(file, entry, offsets, BUILTIN_WATERMARK_COUNT);
    // Counts the watermarks made, apart from the loop index, so that skipped elements and
    // "WM_None" leave no empty slot in between. It cannot pass `n`, so it stays inside the array.
    DWORD made = 0;
    for (DWORD i = 0; i < n; ++i) {
      VpdWatermarkElement e{};
      // An element reaching past the end of the file is skipped, and the ones after it are still
      // read.
      if (!DataFile_RangeInFile(file, offsets[i], sizeof e)) continue;
      DataFile_ReadBytes(file, offsets[i], sizeof e, &e);
      char key[DATAFILE_STRING_BUFFER] = {};
      if (e.keyOffset == 0 || !DataFile_ReadString(file, e.keyOffset, key)) key[0] = 0;
      // This element is no watermark; it only supplies the text shown for having none.
      if (EqualsNoCase(key, "WM_None")) {
        ReadTextAt(file, e.titleOffset, w.noneText, 32);
        continue;
      }
      OemWmkInfo& r = w.builtIn[made++];
      CopyNarrowCut(r.szKey, sizeof r.szKey, key);
      ReadTextAt(file, e.titleOffset, r.szWmkTitle, 32);
      ReadTextAt(file, e.textOffset, r.szWmkStr, 129);
      ReadTextAt(file, e.fontOffset, r.szFontName, 32);
      r.nStyle = static_cast<SHORT>(e.style);
      r.wSize = e.size;
      r.nAngle = static_cast<SHORT>(e.angle);
      r.ptWmkPos.x = e.x;
      r.ptWmkPos.y = e.y;
      r.wFrame = e.frame;
      r.bBkGrnd = e.background;
      r.bFstPg = e.firstPage;
      r.bMultiStamp = e.repeat;
      // The colour is not read from the element. Without a document template it stays 0 from the
      // clearing above.
      if (documentTemplate) r.crColor = documentTemplate->WmkInfo.crColor;
    }
  }
  if (documentTemplate) {
    w.newTemplate.crColor = documentTemplate->WmkInfo.crColor;
    w.newTemplate.bBkGrnd = documentTemplate->WmkInfo.bBkGrnd;
    w.newTemplate.bFstPg = documentTemplate->WmkInfo.bFstPg;
    w.newTemplate.bMultiStamp = documentTemplate->WmkInfo.bMultiStamp;
  }
}

// A missing section keeps the current setting, while a section that lists no element switches it
// off.
void LoadConsumablesSwitch(DataFile* file) {
  DWORD entry = file ? DataFile_FindEntry(file, "Tessup") : 0;
  if (entry == 0) return;
  ShopSettings& s = ShopStore();
  s.consumablesShop = 0;
  DWORD offset = 0;
  if (SectionListed(file, entry, &offset, 1) == 1) {
    BYTE element[20] = {};
    DataFile_ReadBytes(file, offset, sizeof element, element);
    s.consumablesShop = element[16];
  }
}

// Reads single values out of key and value sections. Rows with other keys are ignored, and a value
// that is not given keeps what it had, so a clean start depends on ResetBuilders.
void LoadSettingsSections(DataFile* file) {
  if (!file) return;
  ShopSettings& s = ShopStore();
  model_io::ForEachKeyValueRow(file, "ConsumSetting", 288, [&s](const char* key, const char* value) {
    if (EqualsNoCase(key, "URL")) CopyNarrowCut(s.shopAddress, sizeof s.shopAddress, value);
  });
  model_io::ForEachKeyValueRow(file, "DLManagerSetting", 288, [&s](const char* key, const char* value) {
    if (EqualsNoCase(key, "DLFileName")) CopyNarrowCut(s.downloadToolFile, sizeof s.downloadToolFile, value);
  });
  // The maker word of the per-user registry paths.
  UdcLoadRegistryKeySetting(file);
}
