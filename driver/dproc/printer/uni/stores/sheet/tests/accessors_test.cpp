// Every accessor over the context forms: PropSheetData in each mode and
// without its working record, document and printer plug-in contexts (with
// and without the inner context), an unknown plug-in kind, no page and the
// placeholder page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using sheettest::DocPluginFixture;
using sheettest::PrinterPluginFixture;
using sheettest::SheetFixture;

struct Expect {
  BOOL isPropSheetData;
  DWORD kind;
  OEMDEV* oemdev;
  HANDLE printer;
  DWORD flags;
  BOOL editable;
  BOOL deviceEditable;
  BOOL documentMode;
  DEVMODEW* publicDm;
  DWORD contextFlag;
  BOOL coreItem;
  UIWorkArea* work;
  UIWorkAreaNative* workNative;
  OEMDEV* saved;
  DevOption* devOption;
  char* userName;
  BidiInitResult* bidi;
  OEMDEV* backup;
};

HANDLE H(DWORD value) { return SheetHandle(value); }

Expect ForSheet(PropSheetData* s, BOOL editable, BOOL documentMode) {
  FullDMode* w = s->native.working;
  return {1,
          s->printerSheet,
          w ? &w->oemdev : nullptr,
          H(s->hPrinter),
          0,
          editable,
          editable,
          documentMode,
          w ? &w->dm : nullptr,
          0,
          1,
          &s->work,
          &s->native.work,
          &s->savedOEMDEV,
          w ? &w->devDMode.devOption : nullptr,
          w ? w->devDMode.userName : nullptr,
          &s->bidi,
          &s->backupOEMDEV};
}

const Expect kNoContext = {0, 0, nullptr, INVALID_HANDLE_VALUE, 0, 1, 1, 1, nullptr, 0, 0,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

void Check(const std::string& name, const PROPSHEETPAGEW* page, const Expect& e) {
  SCOPED_TRACE(name);
  EXPECT_EQ(Sheet_IsPropSheetData(page), e.isPropSheetData);
  EXPECT_EQ(Sheet_GetKind(page), e.kind);
  EXPECT_EQ(Sheet_GetKindValue(page), e.kind);
  EXPECT_EQ(Sheet_GetOEMDEV(page), e.oemdev);
  EXPECT_EQ(Sheet_GetPrinter(page), e.printer);
  EXPECT_EQ(Sheet_GetFlags(page), e.flags);
  EXPECT_EQ(Sheet_IsEditable(page), e.editable);
  EXPECT_EQ(Sheet_IsDeviceEditable(page), e.deviceEditable);
  EXPECT_EQ(Sheet_IsDocumentMode(page), e.documentMode);
  EXPECT_EQ(Sheet_GetPublicDevMode(page), e.publicDm);
  EXPECT_EQ(Sheet_GetContextFlag(page), e.contextFlag);
  EXPECT_EQ(Sheet_TestCoreOptItem(page), e.coreItem);
  EXPECT_EQ(Sheet_GetWorkArea(page), e.work);
  EXPECT_EQ(Sheet_GetWorkAreaNative(page), e.workNative);
  EXPECT_EQ(Sheet_GetSavedOEMDEV(page), e.saved);
  EXPECT_EQ(Sheet_GetDevOption(page), e.devOption);
  EXPECT_EQ(Sheet_GetDevUserName(page), e.userName);
  EXPECT_EQ(Sheet_GetBidiInitResult(page), e.bidi);
  EXPECT_EQ(Sheet_GetOEMDEVBackup(page), e.backup);
  EXPECT_EQ(Sheet_IsUpdating(page), 0u);
}

TEST(SheetAccessors, MatrixOverContextForms) {
  SheetFixture document(kSheetModeDocument, 1);
  SheetFixture advanced(kSheetModeAdvanced, 0);
  SheetFixture preferences(kSheetModePreferences, 1);
  SheetFixture printerSheet(kSheetModePrinter, 1);
  SheetFixture noRecord(kSheetModeDocument, 1);
  noRecord.sheet->native.working = nullptr;

  // A read-only printing-preferences plug-in sheet whose host spools raw only.
  DocPluginFixture docPlugin(kSheetFlagNoPermission | kSheetFlagUserDefault);
  docPlugin.doc->contextFlag = 1;
  docPlugin.host.SetRawItem(1);
  // An advanced document plug-in sheet without device permission.
  DocPluginFixture docAdvanced(kSheetFlagAdvanced | kSheetFlagUserDefault | kSheetFlagDeviceNoPermission);

  PrinterPluginFixture prnPlugin(kSheetFlagUserDefault);
  prnPlugin.inner.doc->contextFlag = 1;  // the printer context answers its own flag
  prnPlugin.inner.host.SetRawItem(1);
  PrinterPluginFixture orphan(kSheetFlagUserDefault, false);

  DocPluginFixture unknownKind(0);
  unknownKind.doc->kind = 3;

  DocPluginContext* d = docPlugin.doc.get();
  DocPluginContext* da = docAdvanced.doc.get();
  PrinterPluginContext* p = prnPlugin.printer.get();
  DocPluginContext* pi = prnPlugin.inner.doc.get();
  PrinterPluginContext* o = orphan.printer.get();

  struct Row {
    const char* name;
    const PROPSHEETPAGEW* page;
    Expect expect;
  };
  const std::vector<Row> rows = {
      {"document sheet", &document.page, ForSheet(document.sheet.get(), 1, 1)},
      {"advanced sheet without permission", &advanced.page, ForSheet(advanced.sheet.get(), 0, 1)},
      {"printing preferences", &preferences.page, ForSheet(preferences.sheet.get(), 1, 0)},
      {"printer sheet", &printerSheet.page, ForSheet(printerSheet.sheet.get(), 1, 0)},
      {"sheet without working record", &noRecord.page, ForSheet(noRecord.sheet.get(), 1, 1)},
      {"document plug-in, read-only preferences",
       &docPlugin.page,
       {0, 1, &docPlugin.host.hostOemdev, docPlugin.host.uips.hPrinter, 0x60, 0, 1, 0, &docPlugin.host.publicDm, 1, 0,
        &d->work, &d->native.work, &d->savedOEMDEV, &d->devOption, nullptr, &d->bidi, &d->backupOEMDEV}},
      {"document plug-in, advanced",
       &docAdvanced.page,
       {0, 1, &docAdvanced.host.hostOemdev, docAdvanced.host.uips.hPrinter, 0x51, 1, 0, 1, &docAdvanced.host.publicDm,
        0, 1, &da->work, &da->native.work, &da->savedOEMDEV, &da->devOption, nullptr, &da->bidi, &da->backupOEMDEV}},
      {"printer plug-in",
       &prnPlugin.page,
       {0, 2, &p->oemdev, H(0x71), 0x40, 1, 1, 0, &prnPlugin.inner.host.publicDm, 0, 0, &p->work, &p->native.work,
        &pi->savedOEMDEV, &p->devOption, p->devUserName, &pi->bidi, &p->backupOEMDEV}},
      {"printer plug-in without inner context",
       &orphan.page,
       {0, 2, &o->oemdev, H(0x71), 0, 1, 1, 1, nullptr, 0, 0, &o->work, &o->native.work, nullptr, &o->devOption,
        o->devUserName, nullptr, &o->backupOEMDEV}},
      {"plug-in of unknown kind", &unknownKind.page, kNoContext},
      {"no page", nullptr, kNoContext},
  };
  for (const Row& row : rows) Check(row.name, row.page, row.expect);
}

TEST(SheetAccessors, PlaceholderReadsZerosAndKeepsNothing) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Sheet_IsPlaceholder(page));
  PropSheetData* s = reinterpret_cast<PropSheetData*>(page->lParam);
  Expect e = ForSheet(s, 0, 1);
  e.printer = nullptr;
  Check("placeholder", page, e);

  UIWorkArea* work = Sheet_GetWorkArea(page);
  work->uUiFlags = kUiFlagIgnoreEditChange;
  Sheet_SetUpdating(page, 1);
  PROPSHEETPAGEW* again = Sheet_FromWindow(nullptr);
  EXPECT_EQ(DWORD{Sheet_GetWorkArea(again)->uUiFlags}, 0u);
  EXPECT_EQ(Sheet_IsUpdating(again), 0u);
}

// The in-update flag and the backup, for each form that has them: 0 leaves
// the backup alone; 1 overwrites it every time, even when already set.
TEST(SheetAccessors, SetUpdatingBacksUpTheWorkingRecord) {
  SheetFixture sheet(kSheetModePreferences);
  DocPluginFixture doc(0);
  PrinterPluginFixture printer(0);
  struct Row {
    const char* name;
    const PROPSHEETPAGEW* page;
  };
  for (const Row& row : {Row{"sheet", &sheet.page}, Row{"document plug-in", &doc.page},
                         Row{"printer plug-in", &printer.page}}) {
    SCOPED_TRACE(row.name);
    OEMDEV* working = Sheet_GetOEMDEV(row.page);
    OEMDEV* backup = Sheet_GetOEMDEVBackup(row.page);
    ASSERT_NE(working, nullptr);
    ASSERT_NE(backup, nullptr);
    std::memset(working, 0x11, sizeof *working);
    std::memset(backup, 0x22, sizeof *backup);

    Sheet_SetUpdating(row.page, 0);
    EXPECT_EQ(Sheet_IsUpdating(row.page), 0u);
    EXPECT_EQ(reinterpret_cast<BYTE*>(backup)[100], 0x22);

    Sheet_SetUpdating(row.page, 1);
    EXPECT_EQ(Sheet_IsUpdating(row.page), 1u);
    EXPECT_EQ(std::memcmp(backup, working, sizeof *backup), 0);

    std::memset(working, 0x33, sizeof *working);
    Sheet_SetUpdating(row.page, 1);
    EXPECT_EQ(std::memcmp(backup, working, sizeof *backup), 0);
  }
  // The printer context keeps its own flag; the inner context is untouched.
  EXPECT_EQ(printer.inner.doc->inUpdate, 0u);
  Sheet_SetUpdating(nullptr, 1);  // no context: nothing
}

TEST(SheetAccessors, SetChangedMarksTheContextItself) {
  SheetFixture sheet(kSheetModeDocument);
  PrinterPluginFixture printer(0);
  Sheet_SetChanged(&sheet.page);
  Sheet_SetChanged(&printer.page);
  Sheet_SetChanged(nullptr);
  EXPECT_EQ(sheet.sheet->changedFlag, 1u);
  EXPECT_EQ(printer.printer->changedFlag, 1u);
  EXPECT_EQ(printer.inner.doc->changedFlag, 0u);
}

}  // namespace
