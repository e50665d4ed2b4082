// The option-item operations over the three context forms with a host that
// records every announcement, the installed-option mirror, the spooling
// fixes and the country paper defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/device_options.h"
#include "stores/optitems/opt_items.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"
#include "stores/sheet/tests/fixture.h"
#include "state/state.h"
#include "state/testing/ui_model.h"

namespace {

using sheettest::DocPluginFixture;
using sheettest::PrinterPluginFixture;
using sheettest::SheetFixture;

// Packs a resource number into a pointer, the way the host marks names that are numbers; the
// result must not be dereferenced.
LPWSTR Res(ULONG_PTR id) { return reinterpret_cast<LPWSTR>(id); }

// A host that records each DrvUpdateUISetting as it sees the item.
struct Announcement {
  // Flags and selection are copied during the call, because Push hides the item again as soon as
  // the host returns and the item itself would no longer show what the host saw.
  OPTITEM* item;
  DWORD flags;
  LONG_PTR sel;
  DWORD mode;
};
// Shared by the tests of this file, so a test clears it before it counts announcements.
std::vector<Announcement> g_announced;
LONG RecordUpdate(IPrintOemDriverUI*, void*, POPTITEM item, DWORD, DWORD mode) {
  g_announced.push_back({item, item->Flags, item->Sel, mode});
  return 0;
}
const IPrintOemDriverUIVtbl kHostVtbl = {RecordUpdate};

// Host items: 0 orientation (pub id 1), 1 memory amount (resource 400), 2 the
// raw-spool item (resource 419), 3 a text item "Fancy", then the installed
// options as the host names them.
struct Host {
  // The items point into this object's own strings and parameters, so a copy would still refer to
  // the original's members.
  IPrintOemDriverUI ui{&kHostVtbl};
  std::u16string fancy = u"Fancy";
  std::u16string memory = u"InstalledMemory (MB)", duplexer = u"OptionalDuplexer", disk = u"HardDisk";
  WCHAR p0[4] = u"A4", p1[4] = u"A3";
  OPTPARAM params[3]{};
  OPTTYPE type{};
  OPTITEM items[7]{};

  Host() {
    // One option is named by a number and two by text, so a search for "A4" has to pass over the
    // number 9 and stop at index 1.
    params[0].pData = Res(9);
    params[1].pData = p0;
    params[2].pData = p1;
    type.Count = 3;
    type.pOptParam = params;
    items[0].DMPubID = 1;
    items[0].pOptType = &type;
    items[0].Flags = OPTIF_HIDE;
    items[1].pName = Res(400);
    items[2].pName = Res(419);
    items[3].pName = fancy.data();
    items[3].DMPubID = 5;
    items[4].pName = memory.data();
    items[5].pName = duplexer.data();
    items[6].pName = disk.data();
    // Sheet_SyncOptionItems considers level 2 items only, so the three installed options need this
    // level to be found.
    for (int i = 4; i < 7; ++i) items[i].Level = 2;
  }
  // The fixture receives plain pointers, so the Host has to outlive the calls made through the
  // page.
  void Attach(DocPluginFixture& f) {
    f.doc->native.driverUi = &ui;
    f.host.cuip.pDrvOptItems = items;
    f.host.cuip.cDrvOptItems = 7;
  }
};

TEST(OptItems, PushesGoToTheHostOfPluginContextsOnly) {
  {
    SheetFixture sheet(kSheetModeDocument);
    g_announced.clear();
    Sheet_SetOptItemSel(&sheet.page, 1, 2);
    Sheet_SetOptItemExtChecked(&sheet.page, 1, TRUE);
    Sheet_CallOptItemCallback(&sheet.page, 6);
    EXPECT_TRUE(g_announced.empty()) << "a PropSheetData has no host";
  }
  Host host;
  DocPluginFixture doc(0);
  host.Attach(doc);
  g_announced.clear();
  Sheet_SetOptItemSel(&doc.page, 1, 2);
  ASSERT_EQ(g_announced.size(), 1u);
  EXPECT_EQ(g_announced[0].item, &host.items[0]);
  EXPECT_EQ(g_announced[0].flags & (OPTIF_CHANGED | OPTIF_HIDE), static_cast<DWORD>(OPTIF_CHANGED))
      << "changed and shown while the host looks";
  EXPECT_EQ(g_announced[0].sel, 2);
  EXPECT_EQ(g_announced[0].mode, 1u);
  EXPECT_TRUE(host.items[0].Flags & OPTIF_HIDE) << "hidden again afterwards";

  // With three options the last one has index 2.
  Sheet_SelectLastOptParam(&doc.page, 1);
  EXPECT_EQ(host.items[0].Sel, 2);
  Sheet_SelectOptItemParam(&doc.page, 1, reinterpret_cast<ULONG_PTR>(u"A4"));
  EXPECT_EQ(host.items[0].Sel, 1);
  Sheet_SetNamedOptItemSel(&doc.page, reinterpret_cast<ULONG_PTR>(u"Fancy"), 4);
  EXPECT_EQ(host.items[3].Sel, 4);
  // Public id 5 belongs to the "Fancy" item, which has no option type; the extension check box
  // works without one.
  Sheet_SetOptItemExtChecked(&doc.page, 5, TRUE);
  EXPECT_TRUE(host.items[3].Flags & OPTIF_ECB_CHECKED);
  Sheet_SetOptItemExtChecked(&doc.page, 5, FALSE);
  EXPECT_FALSE(host.items[3].Flags & OPTIF_ECB_CHECKED);
  const size_t before = g_announced.size();
  Sheet_SetOptItemSel(&doc.page, 77, 1);
  EXPECT_EQ(g_announced.size(), before) << "no item with that pub id";

  PrinterPluginFixture printer(0);
  Host printerHost;
  // The items are attached to the inner document context, since that is where a printer page finds
  // its host.
  printerHost.Attach(printer.inner);
  Sheet_SetOptItemSel(&printer.page, 1, 1);
  EXPECT_EQ(printerHost.items[0].Sel, 1) << "a printer context uses its inner context's items";
}

struct CallbackSeen {
  WORD reason = 0;
  std::vector<ULONG_PTR> block;
};
CallbackSeen g_callback;
LONG RecordCallback(PCPSUICBPARAM param, OEMCUIPPARAM*) {
  g_callback.reason = param->Reason;
  const auto* block = reinterpret_cast<const ULONG_PTR*>(param->UserData);
  // The six words are copied because the sender's block is gone once the callback has returned.
  g_callback.block.assign(block, block + 6);
  return 0;
}

TEST(OptItems, ApplyCallbackBlocks) {
  DocPluginFixture doc(0);
  doc.host.cuip.OEMCUIPCallback = RecordCallback;
  // With this flag set, the apply also has to mark the sheet changed, which is checked below
  // through `changedFlag`.
  doc.doc->contextFlag = 1;
  Sheet_CallOptItemCallback(&doc.page, 6);
  EXPECT_EQ(g_callback.reason, 6);
  EXPECT_EQ(g_callback.block[2], reinterpret_cast<ULONG_PTR>(&doc.host.publicDm));
  EXPECT_EQ(g_callback.block[4], 0u) << "no DevOption for a document context";
  EXPECT_EQ(doc.doc->changedFlag, 1u) << "the context flag marks the sheet changed";

  PrinterPluginFixture printer(0);
  printer.inner.host.cuip.OEMCUIPCallback = RecordCallback;
  Sheet_CallOptItemCallback(&printer.page, 6);
  EXPECT_EQ(g_callback.block[4], reinterpret_cast<ULONG_PTR>(&printer.printer->devOption));
  EXPECT_EQ(g_callback.block[5], reinterpret_cast<ULONG_PTR>(printer.printer->devUserName));
}

// The DeviceOption rows are expected at indexes 0, 1 and 2 of OptionIndex, in this order. The
// mixed case of "eNAHdd" is deliberate input for the comparison that ignores case, and "Nothing"
// is a choice that begins with neither Ena nor Dis.
const char* const kOptions = R"VPD(
entry FeatureSetting table64
  BookletPrint = Driver
end
entry DeviceOption records record28
  row key=OpMemory text="Memory"
  row key=OpDuplex text="Duplexer"
  row key=OpHDD text="Hard disk"
end
entry OpMemory elements default=Mem0
  Mem0 "None"
  Mem1 "128"
  Mem2 "256"
  Mem3 "512"
end
entry OpDuplex elements default=EnaOpDuplex
  EnaOpDuplex "Installed"
  DisOpDuplex "Not installed"
end
entry OpHDD elements default=eNAHdd
  eNAHdd "Installed"
  Nothing "Not installed"
end
)VPD";

class InstalledOptions : public ::testing::Test {
 protected:
  // The option table and the resource library are reached through global state, so both are
  // installed here before a test body runs.
  InstalledOptions() : model_(uitest::Compile(folder_, kOptions)) {
    DevOption scratch{};
    table_ = LoadDeviceOptionTable(model_.file, model_.desc, &scratch);
    SetDeviceOptionTable(table_);
    std::u16string lib = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL");
    images_ = LoadLibraryW(lib.c_str());
    SetImgResInst(images_);
  }
  // The globals are cleared before the library and the table they refer to are released, so no
  // later test can reach freed data.
  ~InstalledOptions() override {
    SetImgResInst(nullptr);
    if (images_) FreeLibrary(images_);
    SetDeviceOptionTable(nullptr);
    FreeDeviceOptionTable(table_);
  }
  vlmtest::TempDir folder_;
  uitest::InstalledModel model_;
  DeviceOptionTable* table_ = nullptr;
  HMODULE images_ = nullptr;
};

TEST_F(InstalledOptions, MirroredIntoCoreItems) {
  // Without the library there are no item names to match, and the cases below would fail for a
  // reason that has nothing to do with the mirror.
  ASSERT_NE(images_, nullptr);
  // In the second row memory choice 3 selects 3 with the amount 12582, while choice 1 of the
  // duplexer and of the disk is "DisOpDuplex" and "Nothing", so both switch off. In the first row
  // choice 0 selects the two Ena keywords and the amount 11534.
  struct Case {
    DWORD memory, duplex, disk;
    LONG_PTR memorySel, amount, duplexSel, diskSel;
  } cases[] = {
      {0, 0, 0, 0, 11534, 1, 1},
      {3, 1, 1, 3, 12582, 0, 0},
  };
  for (const Case& c : cases) {
    Host host;
    DocPluginFixture doc(0);
    host.Attach(doc);
    DevOption d{};
    d.OptionIndex[0] = c.memory;
    d.OptionIndex[1] = c.duplex;
    d.OptionIndex[2] = c.disk;
    g_announced.clear();
    Sheet_SyncOptionItems(&doc.page, &d);
    EXPECT_EQ(host.items[4].Sel, c.memorySel);
    EXPECT_EQ(host.items[1].Sel, c.amount);
    EXPECT_EQ(host.items[5].Sel, c.duplexSel) << "Ena in any case switches on";
    EXPECT_EQ(host.items[6].Sel, c.diskSel);
    // Memory, its amount, the duplexer and the hard disk are announced once each; options without
    // a matching item announce nothing.
    ASSERT_EQ(g_announced.size(), 4u);
    for (const Announcement& a : g_announced) EXPECT_EQ(a.mode, 2u);
  }
  EXPECT_EQ(CoreMemoryAmount(9), 0);
  EXPECT_EQ(CoreMemoryAmount(8), 12582);
}

TEST_F(InstalledOptions, SpoolingFixesAndFreeMem) {
  // The document template is shared state and is changed further down, so it is reset both before
  // and after the test.
  ResetSettingsTemplates();
  vlmtest::TempSysRoot root;
  drvtest::AddPrinter(u"Raw QX", "/opt/driver");
  HANDLE printer = drvtest::OpenAdmin(u"Raw QX");
  DocPluginFixture doc(0);
  doc.host.uips.hPrinter = printer;
  OEMDEV& d = doc.host.hostOemdev;
  OemDevLoadBuiltInDefaults(d);

  // With Poster set on the model, the host's spooling choice is left as the deciding condition for
  // the two calls that follow.
  model_.desc->Poster = 1;
  d.nNup = 8;
  doc.host.SetRawItem(0);
  EXPECT_FALSE(PluginFixNup(doc.doc.get())) << "EMF spooling makes posters";
  // Selection 1 means RAW, so the poster code can no longer be kept and the template's N-up code
  // takes its place.
  doc.host.SetRawItem(1);
  EXPECT_TRUE(PluginFixNup(doc.doc.get()));
  EXPECT_EQ(d.nNup, GetDocumentTemplate()->nNup);

  d.nDuplex = 3;
  // Starts at 2 so that the step to simplex is visible. The RAW choice made above is still in
  // force, which is what makes the booklet fix act.
  doc.host.publicDm.dmDuplex = 2;
  GetDocumentTemplate()->nDuplex = 1;
  EXPECT_TRUE(PluginFixBooklet(doc.doc.get()));
  EXPECT_EQ(d.nDuplex, 1);
  EXPECT_EQ(doc.host.publicDm.dmDuplex, 1) << "the public duplex follows a simplex default";

  doc.host.items[0].Sel = 4096;
  doc.doc->formFlag = 1;
  PROPSHEETPAGEW page = doc.page;
  // Sheet_GetPrinter of a document plug-in context is the host's printer.
  Sheet_WriteFreeMem(&page);
  DWORD type = 0, value = 0, needed = 0;
  WCHAR name[] = u"FreeMem";
  // Reads the value back through the spooler interface, which shows that the selection was stored
  // under this printer as a four-byte number.
  ASSERT_EQ(GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(value, 4096u);
  ClosePrinter(printer);
  ResetSettingsTemplates();
}

}  // namespace
