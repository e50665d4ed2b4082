// The start-up state of the UI procedure library, reached directly: the
// attach and detach sequences run in this process for a module handle whose
// file lies in a temporary driver folder (VLMDRVXU.DLL loaded as data, so its
// own entry does not run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <vlmplat/base.h>
#include <vlmplat/trace.h>

#include "driver_folder.h"
#include "uikit/mdlib/model_library.h"
#include "datafile/datafile.h"
#include "device/qapi/qapi_binding.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "model/trays.h"
#include "sheetui/cengine/rule_map.h"
#include "sheetui/cengine/setting_items.h"
#include "startup/startup.h"
#include "state/state.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "stores/settings/doc_defaults.h"

// Runs the attach and detach sequences over temporary driver folders and checks what each leaves
// in the process-wide state. A test first puts the files it wants into a DriverFolder, then builds
// an Attached, which adds and maps VLMDRVXU.DLL and attaches; whatever attach is meant to find
// must lie in the folder by then. The pools, hint table, bound libraries and model tables are
// global, so one test relies on the detach of the one before it. Work put off until a first read
// is observed by counting trace events between VlmTraceStart and VlmTraceStop.
extern "C" BOOL Prc_ApplyInstalledOptions(OEMDEV* block, const DevOption* devOption);

namespace {

using uitest::DriverFolder;
using uitest::IsLoaded;
using uitest::kPartialDir;

// Runs attach for the VLMDRVXU.DLL of `folder` and detach when it ends.
class Attached {
 public:
  // Tests declare the folder before this object, so it is destroyed after it: detach has run and
  // the module is released before the folder object goes.
  explicit Attached(DriverFolder& folder) {
    folder.Add("VLMDRVXU.DLL");
    self_ = LoadLibraryExW(folder.Path("VLMDRVXU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(self_, nullptr);
    // Attach has to be called by hand here, as a module mapped as data runs no code of its own.
    UiLibraryAttach(self_);
  }
  // The flag keeps detach from running a second time after an explicit Detach(). The module is
  // released last in either case, so detach still has a valid handle.
  ~Attached() {
    if (!detached_) UiLibraryDetach();
    if (self_) FreeLibrary(self_);
  }
  // Lets a test look at the state after detach while the module itself stays mapped until the
  // destructor.
  void Detach() {
    UiLibraryDetach();
    detached_ = true;
  }
  HINSTANCE self() const { return self_; }

 private:
  HINSTANCE self_ = nullptr;
  bool detached_ = false;
};

// Collects the six pool handles, then two handles for each hint row up to the row whose dialogId
// is 0: 6 + 2 * 29 = 64 entries. Null handles are kept in the list, which is how the check after
// detach sees that the slots were cleared. GetMessagePool runs a fill that is still pending, so
// calling this can fill the pools.
std::vector<HGLOBAL> AllBlocks() {
  std::vector<HGLOBAL> blocks;
  for (int i = 0; i < MESSAGE_POOL_COUNT; ++i) blocks.push_back(GetMessagePool(static_cast<MessagePool>(i)));
  for (const HintRow* row = DialogHintTable; row->dialogId; ++row) {
    blocks.push_back(row->messageBlock);
    blocks.push_back(row->extraBlock);
  }
  return blocks;
}

TEST(UiStartupState, EmptyFolderAttachesWithEmptyTablesAndDetachFreesEveryBlock) {
  DriverFolder folder;
  // Leftover values from before attach. Without them the comparison with zero below would pass
  // even if attach never reset the indexes.
  GetSpecialItemIndexes().paperSize = 7;
  GetSpecialItemIndexes().ohpInterleave = 9;
  Attached lib(folder);

  EXPECT_EQ(GetUiProcInst(), lib.self());
  EXPECT_EQ(GetImgResInst(), 0u);
  EXPECT_EQ(GetDlgResInst(), nullptr);
  EXPECT_EQ(QapiGetModule(), nullptr);
  EXPECT_EQ(DDProc_GetModule(), nullptr);
  EXPECT_EQ(DDProc_Entries().DDProc_DeviceCapabilities, nullptr);
  EXPECT_EQ(GetDeviceDescription(), nullptr);
  EXPECT_EQ(GetDeviceOptionTable(), nullptr);
  EXPECT_EQ(GetMediaTypeLists(), nullptr);
  const SpecialItemIndexes zero = {};
  // Comparing the whole structure covers its other fields too, not just the two set above.
  EXPECT_EQ(std::memcmp(&GetSpecialItemIndexes(), &zero, sizeof zero), 0);

  // The pools exist, zero-filled, in their sections' order.
  const char* sections[] = {"MessageStr", "ChgMessageStr", "CstMessageStr", "ToolChipStr", "ViewTipsStr", "HintStr"};
  // Same order as the section names, so the loop also proves that each named getter returns the
  // pool its enum value selects.
  HGLOBAL named[] = {GetMessageStrPool(), GetChgMessageStrPool(), GetCstMessageStrPool(),
                     GetToolChipStrPool(), GetViewTipsStrPool(), GetHintStrPool()};
  for (int i = 0; i < MESSAGE_POOL_COUNT; ++i) {
    auto pool = static_cast<MessagePool>(i);
    EXPECT_STREQ(MessagePoolSection(pool), sections[i]);
    ASSERT_NE(GetMessagePool(pool), nullptr) << sections[i];
    EXPECT_EQ(GetMessagePool(pool), named[i]) << sections[i];
    // 999 slots * 350 units * 2 bytes = 699300.
    EXPECT_EQ(GlobalSize(named[i]), SIZE_T(699300)) << sections[i];
    // The pools are moveable blocks: the handle is not an address, and the text may only be read
    // between GlobalLock and GlobalUnlock.
    auto* text = static_cast<LPCWSTR>(GlobalLock(named[i]));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(GetPoolStringLength(text, 0), 0u);
    // Slot 998 is the last of the 999, so both ends of the pool are seen to be empty.
    EXPECT_EQ(GetPoolStringLength(text, 998), 0u);
    GlobalUnlock(named[i]);
  }

  // The hint table: 29 dialogs in their fixed order, each with both blocks.
  const DWORD dialogs[] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 100, 101, 110, 112, 104, 2531,
                           161, 102, 107, 131, 2171, 163, 127, 158, 160, 159, 115, 168, 187, 151};
  // Stops the build if a row is added to the table but not to this list; the loop below would
  // otherwise read past the list's end.
  static_assert(sizeof dialogs / sizeof dialogs[0] == DIALOG_HINT_ROWS);
  for (int i = 0; i < DIALOG_HINT_ROWS; ++i) {
    const HintRow& row = DialogHintTable[i];
    EXPECT_EQ(row.dialogId, dialogs[i]) << "row " << i;
    EXPECT_EQ(GlobalSize(row.messageBlock), SIZE_T(400)) << "dialog " << row.dialogId;
    EXPECT_EQ(GlobalSize(row.extraBlock), SIZE_T(36)) << "dialog " << row.dialogId;
  }
  // The closing row must keep dialogId 0 and own no block: the allocating and freeing loops both
  // stop in front of it, so a block stored there would never be freed.
  EXPECT_EQ(DialogHintTable[DIALOG_HINT_ROWS].dialogId, 0u);
  EXPECT_EQ(DialogHintTable[DIALOG_HINT_ROWS].messageBlock, nullptr);

  // The handles are copied before detach because detach sets the slots to null. GlobalSize then
  // gives 0 for a handle that was freed, and the second AllBlocks call shows that no slot still
  // holds an old handle.
  std::vector<HGLOBAL> blocks = AllBlocks();
  lib.Detach();
  for (HGLOBAL block : blocks) EXPECT_EQ(GlobalSize(block), SIZE_T(0)) << "block still allocated after detach";
  for (HGLOBAL block : AllBlocks()) EXPECT_EQ(block, nullptr);
  EXPECT_EQ(GetUiProcInst(), nullptr);
}

TEST(UiStartupState, DetachFreesOnlyThePoolsThatExist) {
  DriverFolder folder;
  Attached lib(folder);
  // As if these allocations had failed at attach.
  FreeMessagePool(MessagePool::ChgMessageStr);
  // FreeMessagePool sets the slot to null, the same state a failed allocation leaves. One gap lies
  // between existing pools and the other is the last slot.
  FreeMessagePool(MessagePool::HintStr);
  EXPECT_EQ(GetChgMessageStrPool(), nullptr);
  HGLOBAL kept = GetToolChipStrPool();
  // Detach has to step over both gaps and still free what lies between them, such as the tool chip
  // pool.
  lib.Detach();
  EXPECT_EQ(GlobalSize(kept), SIZE_T(0));
  EXPECT_EQ(GetToolChipStrPool(), nullptr);
}

TEST(UiStartupState, PoolSlotsAtAndPastTheEnd) {
  DriverFolder folder;
  Attached lib(folder);
  // This folder holds no description file, so the pool is still all zeros and only the slots
  // written below have text.
  HGLOBAL pool = GetHintStrPool();
  auto* base = static_cast<LPWSTR>(GlobalLock(pool));
  ASSERT_NE(base, nullptr);
  // Slot 12 begins at unit 12 * 350 = 4200; the 7 units are the six letters and the terminator.
  std::memcpy(base + 12 * 350, u"twelve", 7 * sizeof(WCHAR));
  std::memcpy(base + 998 * 350, u"last", 5 * sizeof(WCHAR));
  // A slot whose writer left no terminator still reads as 349 units.
  for (int i = 0; i < 350; ++i) base[5 * 350 + i] = u'x';

  // The expected length is listed beside the text because the text of the unterminated slot cannot
  // be found by looking for its end.
  struct Case {
    const char* name;
    LPCWSTR pool;
    DWORD slot;
    std::u16string text;
    DWORD length;
  } cases[] = {
      {"empty first slot", base, 0, u"", 0},
      {"filled slot", base, 12, u"twelve", 6},
      {"last slot", base, 998, u"last", 4},
      {"unterminated slot", base, 5, std::u16string(349, u'x'), 349},
      {"slot 999", base, 999, u"", 0},
      {"slot 1000", base, 1000, u"", 0},
      {"largest slot number", base, 0xFFFFFFFFu, u"", 0},
      {"no pool", nullptr, 3, u"", 0},
  };
  for (const Case& c : cases) {
    // The slot number is checked before it is multiplied, so 0xFFFFFFFF gives the empty text and
    // not an address far outside the pool. A null pool takes the same way out whatever the slot.
    LPCWSTR text = GetPoolStringAddress(c.pool, c.slot);
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(GetPoolStringLength(c.pool, c.slot), c.length) << c.name;
    // Built from the length, not up to a terminator: slot 5 holds 350 units of text, and the
    // reader stops at 349 so that it never runs on into slot 6.
    EXPECT_EQ(std::u16string(text, c.length), c.text) << c.name;
    // Only a slot below 999 in an existing pool has an address inside it; the other cases return
    // the shared empty text.
    if (c.slot < 999 && c.pool) {
      EXPECT_EQ(text, c.pool + c.slot * 350) << c.name;
    }
  }
  // Every slot past the pool is one shared empty text, never pool memory.
  EXPECT_EQ(GetPoolStringAddress(base, 999), GetPoolStringAddress(base, 5000));
  EXPECT_EQ(GetPoolStringAddress(base, 999)[0], 0);
  GlobalUnlock(pool);
}

TEST(UiStartupState, SiblingPathKeepsTheFolderAndRefusesOverlongPaths) {
  DriverFolder folder;
  Attached lib(folder);
  // Room for MAX_PATH characters and the terminator.
  WCHAR out[MAX_PATH + 1];
  ASSERT_TRUE(BuildUiSiblingPath(nullptr, u"VLMDRVXD.VPD", out, MAX_PATH + 1));
  WCHAR own[MAX_PATH + 1];
  DWORD n = GetModuleFileNameW(lib.self(), own, MAX_PATH + 1);
  std::u16string expected(own, n);
  // Only the last 12 units, the module's file name, are exchanged. The folder part is compared
  // exactly as the system reports it, wherever the temporary folder lies.
  expected.replace(expected.size() - std::u16string(u"VLMDRVXU.DLL").size(), std::u16string::npos, u"VLMDRVXD.VPD");
  EXPECT_EQ(std::u16string(out), expected);

  // A name that would take the path past MAX_PATH, and a buffer too small.
  std::u16string longName(MAX_PATH, u'a');
  // The name alone is already MAX_PATH characters, so it cannot fit behind a folder of any length.
  EXPECT_FALSE(BuildUiSiblingPath(nullptr, longName.c_str(), out, MAX_PATH + 1));
  // The buffer still held the path from the successful call, so an empty string here shows that a
  // failure clears the output.
  EXPECT_EQ(out[0], 0);
  WCHAR small[8];
  // Eight units cannot hold even the 12-character file name, so this fails for every folder.
  EXPECT_FALSE(BuildUiSiblingPath(nullptr, u"VLMDRVXD.VPD", small, 8));
  EXPECT_EQ(small[0], 0);
}

// Which stand-in lies in the folder: none, the full one or the one that
// lacks some exports.
enum class StandIn { Absent, Full, Partial };

// Absent matches neither test and leaves the folder without the file. The partial kind is added
// under the same name but taken from kPartialDir, so attach looks for it in the same way.
void AddStandIn(DriverFolder& folder, const char* name, StandIn kind) {
  if (kind == StandIn::Full) folder.Add(name);
  if (kind == StandIn::Partial) folder.Add(name, kPartialDir);
}

TEST(UiStartupState, OutsideLibrariesBindByTheirRules) {
  // The model-dependent library binds export by export; the device-API
  // library all or none.
  const std::vector<std::string> missingInPartial = {"DrawPrinterView", "DDProc_DeviceCapabilities",
                                                     "DDProc_FeatureNameValuePtr", "DDProc_Chk_AvailableStaple"};
  // The two outside libraries and the resource libraries vary separately, because a missing export
  // must affect only the library that lacks it.
  struct Case {
    const char* name;
    StandIn modelLibrary;
    StandIn deviceApi;
    bool resources;
  } cases[] = {
      {"everything present", StandIn::Full, StandIn::Full, true},
      {"outside libraries absent", StandIn::Absent, StandIn::Absent, false},
      {"older libraries lacking exports", StandIn::Partial, StandIn::Partial, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverFolder folder;
    AddStandIn(folder, "VLMDRVXD.DLL", c.modelLibrary);
    AddStandIn(folder, "VLMDRVXO.DLL", c.deviceApi);
    if (c.resources) {
      folder.Add("VLMDRVXR.DLL");
      folder.Add("VLMDRVXS.DLL");
    }
    {
      // Lives in its own block so that detach has run before the unload checks below, while the
      // folder is still there to be asked about.
      Attached lib(folder);
      EXPECT_EQ(GetImgResInst() != 0, c.resources);
      EXPECT_EQ(GetDlgResInst() != nullptr, c.resources);

      EXPECT_EQ(DDProc_GetModule() != nullptr, c.modelLibrary != StandIn::Absent);
      const ModelLibraryEntries& entries = DDProc_Entries();
      int bound = 0;
// Expanded once for each entry point in the list. #name turns the member into text, which is
// looked up among the missing exports and printed on failure. The count is kept beside it so that
// an entry dropped from the list is noticed as well: 29 in full, 29 - 4 = 25 for the partial
// library.
#define VLM_CHECK_ENTRY(name)                                                                               \
  {                                                                                                         \
    bool missing = c.modelLibrary == StandIn::Absent ||                                                     \
                   (c.modelLibrary == StandIn::Partial &&                                                   \
                    std::find(missingInPartial.begin(), missingInPartial.end(), #name) != missingInPartial.end()); \
    EXPECT_EQ(entries.name == nullptr, missing) << #name;                                                   \
    bound += entries.name != nullptr;                                                                       \
  }
      VLMDRVXD_ENTRY_POINTS(VLM_CHECK_ENTRY)
#undef VLM_CHECK_ENTRY
      EXPECT_EQ(bound, c.modelLibrary == StandIn::Full      ? 29
                       : c.modelLibrary == StandIn::Partial ? 25
                                                            : 0);

      // A partial library counts as not bound here, in contrast to the model library, which keeps
      // the entries it found.
      bool deviceApiBound = c.deviceApi == StandIn::Full;
      EXPECT_EQ(QapiGetModule() != nullptr, deviceApiBound);
      EXPECT_EQ(QapiGetEntries().QAPIConfigurationCheck != nullptr, deviceApiBound);
      EXPECT_EQ(QapiGetEntries().QAPIGetFileInfoForDriver != nullptr, deviceApiBound);
      // An incomplete device-API library is not kept loaded.
      EXPECT_EQ(IsLoaded(folder, "VLMDRVXO.DLL"), deviceApiBound);
    }
    // Detach frees every library and clears every entry point.
    for (const char* name : {"VLMDRVXD.DLL", "VLMDRVXO.DLL", "VLMDRVXR.DLL", "VLMDRVXS.DLL"})
      EXPECT_FALSE(IsLoaded(folder, name)) << name;
    EXPECT_EQ(DDProc_GetModule(), nullptr);
    EXPECT_EQ(DDProc_Entries().DDProc_DlgProc, nullptr);
    EXPECT_EQ(QapiGetModule(), nullptr);
    EXPECT_EQ(QapiGetEntries().QAPILogin, nullptr);
    EXPECT_EQ(GetImgResInst(), 0u);
    EXPECT_EQ(GetDlgResInst(), nullptr);
  }
}

TEST(UiStartupState, ModelLibraryStandInAnswersFromItsConfiguration) {
  DriverFolder folder({"VLMDRVXD.DLL"});
  folder.Write("VLMDRVXD.CFG",
               "# answers of the test device\n"
               "capability 17 42\n"
               "capability 3 -5   # negative answers stand too\n"
               "list StapleMode Off,Corner,Double\n"
               "field StapleMode nCopies 2\n"
               "option Finisher FinisherA\n"
               "tray Tray1 A4 Portrait Plain 60-90 White No\n"
               "usb 1\n"
               "staple_available 1\n"
               "garbage line that parses as nothing\n"
               "capability notanumber 1\n");
  Attached lib(folder);
  const ModelLibraryEntries& e = DDProc_Entries();
  // Has to end the test on failure, as the loop below calls through this pointer.
  ASSERT_NE(e.DDProc_DeviceCapabilities, nullptr);

  struct Cap {
    WORD index;
    BOOL result;
    LONG answer;
  } caps[] = {{17, TRUE, 42}, {3, TRUE, -5}, {4, FALSE, -1}};
  for (const Cap& c : caps) {
    // Preset to -1, which is also what the unlisted index 4 must show after its FALSE. The
    // configured answers 42 and -5 both differ from it, so they can only come from the call.
    LONG answer = -1;
    EXPECT_EQ(e.DDProc_DeviceCapabilities(nullptr, nullptr, nullptr, nullptr, c.index, nullptr, &answer), c.result)
        << c.index;
    EXPECT_EQ(answer, c.answer) << c.index;
  }

  OptionRecord* list = e.DDProc_FeatureNameItemTable(u"StapleMode");
  ASSERT_NE(list, nullptr);
  // The list is handed out as OptionRecord but its rows are OptionRow144, so it must be stepped
  // through as that type. "Off,Corner,Double" gives rows 0 to 2, with Corner as id 1, and row 3
  // has an empty keyword that ends the list.
  auto* rows = reinterpret_cast<OptionRow144*>(list);
  EXPECT_STREQ(rows[1].head.keyword, "Corner");
  EXPECT_EQ(rows[1].head.id, 1);
  EXPECT_EQ(rows[3].head.keyword[0], 0);
  EXPECT_EQ(e.DDProc_FeatureNameItemTable(u"Unknown"), nullptr);

  OEMDEV oemdev = {};
  DWORD type = 0;
  // The configuration ties StapleMode to nCopies with type 2. The result must point into the
  // caller's own block, not at a copy, and the 2 comes back through the last argument.
  void* field = e.DDProc_FeatureNameValuePtr(u"StapleMode", &oemdev, nullptr, &type);
  OemDevField copies;
  ASSERT_TRUE(OemDevFindField("nCopies", &copies));
  EXPECT_EQ(field, OemDevFieldBytes(oemdev, copies));
  EXPECT_EQ(type, 2u);

  HANDLE printer = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x44));
  // This handle links the USB calls: it is obtained once, passed to each query and given back with
  // DDProc_DeletePrinterStatus_USB after the last of them.
  HANDLE status = e.DDProc_GetPrinterStatus_USB(printer);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(e.DDProc_IsSupportModel_USB(printer, status));
  // "stale" shows that an option the device does not know gets its answer emptied, while the
  // request as a whole still succeeds.
  ModelLibOptionEntry options[2] = {{"Finisher", ""}, {"Unknown", "stale"}};
  EXPECT_TRUE(e.DDProc_OptionRequest_USB(printer, status, 2, options));
  EXPECT_STREQ(options[0].answer, "FinisherA");
  EXPECT_STREQ(options[1].answer, "");
  ModelLibTrayRecord tray = {"Tray1", {}, {}};
  EXPECT_TRUE(e.DDProc_InputTrayStatus_USB(printer, status, 1, &tray));
  // The six words after Tray1 in the configuration fill the answers in order, so index 0 is A4 and
  // index 5 is No.
  EXPECT_STREQ(tray.answers[0], "A4");
  EXPECT_STREQ(tray.answers[5], "No");
  e.DDProc_DeletePrinterStatus_USB(status);

  // Without "bdc 1" no network query answers.
  EXPECT_FALSE(e.DDProc_IsEnableBdcLib());
  // Starts at 1 so that the 0 below proves the call writes the count even when it fails.
  DWORD found = 1;
  EXPECT_FALSE(e.DDProc_GetPrinterInfo_MIB2(887, 0, "10.0.0.1", &found, 0, nullptr, 0, nullptr));
  EXPECT_EQ(found, 0u);

  EXPECT_TRUE(e.DDProc_Chk_AvailableStaple(nullptr, 0, 9, 9));
  // The configuration has a staple line but none for punching, and what is not configured is
  // answered with FALSE.
  EXPECT_FALSE(e.DDProc_Chk_AvailablePunch(nullptr, 0, 9, 9, 0, nullptr));
  BOOL handled = TRUE;
  EXPECT_EQ(e.DDProc_DlgProc(100, nullptr, 0, 0, 0, &handled), 0);
  EXPECT_FALSE(handled);
}

TEST(UiStartupState, AttachAfterDetachStartsAgainFromNothing) {
  DriverFolder folder({"VLMDRVXR.DLL", "VLMDRVXS.DLL", "VLMDRVXD.DLL", "VLMDRVXO.DLL"});
  // The second round would show anything the first left behind, such as a library handle or a slot
  // not cleared.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Attached lib(folder);
    EXPECT_NE(GetImgResInst(), 0u);
    EXPECT_NE(DDProc_GetModule(), nullptr);
    EXPECT_NE(QapiGetModule(), nullptr);
    EXPECT_NE(GetMessageStrPool(), nullptr);
    EXPECT_NE(DialogHintTable[0].messageBlock, nullptr);
    // Nonzero values are needed here, since the row's count and state are zero already and a
    // missing reset would go unseen.
    DialogHintTable[0].messageCount = 3;
    DialogHintTable[0].paneState = 1;
    lib.Detach();
    EXPECT_EQ(DialogHintTable[0].messageCount, 0u);
    EXPECT_EQ(DialogHintTable[0].paneState, 0u);
  }
}

TEST(UiStartupState, SampleModelFillsTheTablesAndDetachFreesThem) {
  DriverFolder folder({"VLMDRVXD.VPD", "VLMDRVX_.VPD"});
  Attached lib(folder);
  DeviceDescription* desc = GetDeviceDescription();
  DeviceOptionTable* table = GetDeviceOptionTable();
  ASSERT_NE(desc, nullptr);
  ASSERT_NE(table, nullptr);
  // HeapSize gives -1 for an address that is not a live heap block. Checking before detach that
  // both are blocks of the process heap is what lets the -1 afterwards mean that they were freed.
  EXPECT_NE(HeapSize(GetProcessHeap(), 0, desc), static_cast<SIZE_T>(-1));
  EXPECT_NE(HeapSize(GetProcessHeap(), 0, table), static_cast<SIZE_T>(-1));

  lib.Detach();
  EXPECT_EQ(GetDeviceDescription(), nullptr);
  EXPECT_EQ(GetDeviceOptionTable(), nullptr);
  EXPECT_EQ(GetMediaTypeLists(), nullptr);
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, desc), static_cast<SIZE_T>(-1)) << "model record not freed";
  EXPECT_EQ(HeapSize(GetProcessHeap(), 0, table), static_cast<SIZE_T>(-1)) << "option table not freed";
}

// Compares the whole event text, so opening the other description file, VLMDRVX_.VPD, is not
// counted.
int DescriptionOpens() {
  int n = 0;
  for (DWORD i = 0; i < VlmTraceCount(); ++i) n += std::strcmp(VlmTraceEvent(i), "OpenFile VLMDRVXD.VPD") == 0;
  return n;
}

// The pools' texts are read from the description when a message is first
// wanted, once, and not at all by a process that never asks for one.
TEST(UiStartupState, MessagePoolsFillOnTheFirstReadOnly) {
  DriverFolder folder({"VLMDRVXD.VPD", "VLMDRVX_.VPD"});
  {
    SCOPED_TRACE("detached unread");
    Attached lib(folder);
    // Tracing begins after attach, so only what detach does is counted, and not the files attach
    // reads.
    VlmTraceStart();
    lib.Detach();
    VlmTraceStop();
    EXPECT_EQ(DescriptionOpens(), 0);
    // The getter would run a fill that was still pending, so null here also shows that detach
    // dropped the fill together with the last pool.
    EXPECT_EQ(GetChgMessageStrPool(), nullptr);
  }
  Attached lib(folder);
  // A pool gone before the first read leaves the others to be filled.
  FreeMessagePool(MessagePool::ToolChipStr);
  VlmTraceStart();
  // This read runs the fill for all remaining pools. The pending fill is cleared before it runs,
  // so the next getter finds none and the description is opened once, not twice.
  HGLOBAL change = GetChgMessageStrPool();
  HGLOBAL constraint = GetMessagePool(MessagePool::CstMessageStr);
  VlmTraceStop();
  EXPECT_EQ(DescriptionOpens(), 1);
  // The fill writes only into pools that exist; it does not allocate a freed one again.
  EXPECT_EQ(GetToolChipStrPool(), nullptr);
  ASSERT_NE(change, nullptr);
  ASSERT_NE(constraint, nullptr);
  auto* text = static_cast<LPCWSTR>(GlobalLock(change));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(GetPoolStringAddress(text, 0)), u"Settings were changed.");
  GlobalUnlock(change);
  text = static_cast<LPCWSTR>(GlobalLock(constraint));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(GetPoolStringAddress(text, 207)), u"The saddle-stitch finisher needs the A3 paper unit.");
  GlobalUnlock(constraint);
}

// Every display table and the global texts taken from them, as bytes.
std::string DisplayTexts() {
  // Whole rows are taken as raw bytes, so the comparison covers everything stored in a row and not
  // just its visible text.
  std::string bytes;
  for (const LocalizedTable* t = LocalizedTables(); t->name; ++t)
    if (t->kind == TableKind::DispStrings)
      bytes.append(reinterpret_cast<const char*>(t->rows), size_t(t->rowCount) * t->rowSize);
  // A key that is not found adds nothing, so two results are equal only if the same keys were
  // found in both.
  for (const char* key : {"EasySetDefaults", "EasySetUntitled", "Version_Driver", "PrinterFontNotUse",
                          "Dlg_CreateOzuReru", "OvlInfo_FormName", "OvlInfo_OtherPages", "OverlayNone",
                          "DPE_PN_Preview_PageNum", "OzuReru_FileNameList"})
    if (const GlobalText* g = FindGlobalText(key))
      bytes.append(reinterpret_cast<const char*>(g->text), size_t(g->units) * sizeof(WCHAR));
  return bytes;
}

// The display texts are read from the description when one of them is first
// looked up, once, and not at all by a process that shows nothing (a print
// job); they then hold what the pass gives when it fills them at once.
TEST(UiStartupState, DisplayTextsFillOnTheFirstLookupOnly) {
  DriverFolder folder({"VLMDRVXD.VPD", "VLMDRVX_.VPD"});
  {
    SCOPED_TRACE("detached unread");
    Attached lib(folder);
    VlmTraceStart();
    const OptionRecord* nup = FindOptionRows("Nup");  // option tables are filled at attach
    lib.Detach();
    VlmTraceStop();
    EXPECT_NE(nup, nullptr);
    EXPECT_EQ(DescriptionOpens(), 0);
  }
  Attached lib(folder);
  VlmTraceStart();
  const LocalizedTable* basics = FindLocalizedTable("Property_1");
  const GlobalText* defaults = FindGlobalText("EasySetDefaults");
  // Must be a copy, because the reset and the second fill below work on the same global tables.
  const std::string deferred = DisplayTexts();
  VlmTraceStop();
  EXPECT_EQ(DescriptionOpens(), 1);
  ASSERT_NE(basics, nullptr);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const DispStringItem*>(basics->rows)[0].text), u"Basics");
  EXPECT_EQ(std::u16string(defaults->text), u"Factory Defaults");

  // The pass run on its own state fills them in its own course.
  ResetLocalizedTables();
  DataFile* file = DataFile_OpenW(folder.Path("VLMDRVXD.VPD").c_str());
  ASSERT_NE(file, nullptr);
  // The pass may leave a model, an option table and media type lists in this state. They belong to
  // the test, which releases those that are set at the end, apart from the library's own tables
  // that detach frees.
  LocalizeState state = {};
  LoadDispStringTablesFromFile(file, nullptr, &state);
  DataFile_Close(file);
  EXPECT_EQ(DisplayTexts(), deferred);
  if (state.model) DestroyDeviceDescription(state.model);
  if (state.installedOptions) FreeDeviceOptionTable(state.installedOptions);
  if (state.mediaTypeLists) FreeMediaTypeLists(state.mediaTypeLists);
}

// The setting item table and the rule map are built when the constraint
// engine first reads them, not at attach; a detach drops a build not yet run.
TEST(UiStartupState, SettingItemsAreBuiltOnTheirFirstRead) {
  DriverFolder folder({"VLMDRVXD.VPD", "VLMDRVX_.VPD"});
  {
    Attached lib(folder);
    EXPECT_TRUE(SettingItemsPending());
    lib.Detach();
    // Asked before the table is read, since reading it would run a build that was still waiting.
    EXPECT_FALSE(SettingItemsPending());
    EXPECT_EQ(GetSettingItemTable(), nullptr);
  }
  Attached lib(folder);
  EXPECT_TRUE(SettingItemsPending());
  EXPECT_EQ(GetRuleMapCount(), 0);  // the folder has no constraint rules; any reader builds both
  EXPECT_FALSE(SettingItemsPending());
  ASSERT_NE(GetSettingItemTable(), nullptr);
  EXPECT_GT(GetSettingItemCount(), 0);
  EXPECT_GT(GetSpecialItemIndexes().paperSize, 0);
}

// A print job's settling against the installed options builds the table for
// itself and gives it back, so the job's process does not keep it; a sheet's
// table stays where the sheet has it.
TEST(UiStartupState, AJobsSettlingGivesTheItemTableBack) {
  DriverFolder folder({"VLMDRVXD.VPD", "VLMDRVX_.VPD"});
  Attached lib(folder);
  // The model's own defaults: nothing in them to settle.
  OEMDEV block = *GetDocumentTemplate();
  DevOption options{};
  ASSERT_TRUE(SettingItemsPending());
  // FALSE means that nothing in the block had to change. The call still needs the item table, and
  // the build being pending again afterwards shows that it was given back.
  EXPECT_FALSE(Prc_ApplyInstalledOptions(&block, &options));
  EXPECT_TRUE(SettingItemsPending());
  ASSERT_NE(GetSettingItemTable(), nullptr);  // built again by its next reader
  EXPECT_GT(GetSettingItemCount(), 0);
  const SettingItem* sheets = GetSettingItemTable();
  // Now the table already exists, so the call must use it and leave it alone: nothing is pending
  // and the address is the same as before.
  EXPECT_FALSE(Prc_ApplyInstalledOptions(&block, &options));
  EXPECT_FALSE(SettingItemsPending());
  EXPECT_EQ(GetSettingItemTable(), sheets);
}

TEST(UiStartupState, SetChildInfoAnswersZero) { EXPECT_EQ(SetChildInfo(), 0); }

}  // namespace
