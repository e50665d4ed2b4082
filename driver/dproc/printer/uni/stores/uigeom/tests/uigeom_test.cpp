/*
 * Checks the layout answers and window helpers of uigeom.h against real windows, fonts and tables.
 * The geometry and label tests fill a zeroed OEMDEV or pass plain codes and compare the results
 * with tables of expected values. The option-row test needs a sheet fixture, since the rows come
 * from the localised tables. The window tests build their own dialogs and frames, call one helper
 * and read the outcome back from the system. Text entries, the message pool and the record of
 * shown boxes are shared state, so the tests that write to them set up or clear what they use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/localize/tables.h"
#include "records/oemdev.h"
#include "stores/sheet/tests/fixture.h"
#include "state/state.h"
#include "testsupport/dlgtemplate.h"
#include "stores/uigeom/uigeom.h"

namespace {

// Codes 1 to 5 are 2-up to 16-up and 7 to 9 the posters. Only 2-up looks at the orientation; code
// 3 with bNup 0 counts as no N-up, and code 6 belongs to neither group.
TEST(NupGeometry, StyleSetsAndPosterPages) {
  struct Row {
    BYTE bNup, nNup, orientation;
    int styleSet, posterPages;
  } rows[] = {
      {1, 1, DMORIENT_PORTRAIT, 0, 1}, {1, 1, DMORIENT_LANDSCAPE, 1, 1}, {1, 2, DMORIENT_PORTRAIT, 2, 1},
      {1, 5, DMORIENT_LANDSCAPE, 2, 1}, {0, 3, DMORIENT_PORTRAIT, -1, 1}, {1, 7, DMORIENT_PORTRAIT, -1, 2},
      {0, 8, DMORIENT_PORTRAIT, -1, 3},  // poster pages do not depend on bNup
      {1, 9, DMORIENT_LANDSCAPE, -1, 4}, {1, 6, DMORIENT_PORTRAIT, -1, 1},
  };
  for (const Row& r : rows) {
    OEMDEV o{};
    o.bNup = r.bNup, o.nNup = r.nNup, o.nOrientation = r.orientation;
    EXPECT_EQ(GetNupStyleSet(&o), r.styleSet) << int(r.bNup) << "/" << int(r.nNup);
    EXPECT_EQ(GetPosterPages(&o), r.posterPages) << int(r.nNup);
  }
}

// The N-up strip's rows, as the Layout page's list and the Style Setting
// dialog draw them.
TEST(NupGeometry, PictureRows) {
  // The expected row is the pair's first row, plus 1 when turned, plus 6 for a later poster: code
  // 9 turned and later is 20 + 1 + 6 = 27. Codes without a picture (0, 6, 42) give row 0 whatever
  // the flags say.
  struct Case {
    LONG id;
    bool portrait, laterPosters;
    int row;
  } cases[] = {
      {1, true, false, 2},   {1, false, false, 3},  {2, true, true, 4},    {3, true, false, 6},
      {3, false, true, 7},   {4, true, false, 8},   {5, false, false, 11}, {5, true, true, 10},
      {7, true, false, 16},  {7, true, true, 22},   {8, false, false, 19}, {8, false, true, 25},
      {9, true, true, 26},   {9, false, true, 27},  {0, true, true, 0},    {6, true, true, 0},
      {6, true, false, 0},   {42, false, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NupPictureRow(c.id, c.portrait, c.laterPosters), c.row) << c.id << " " << c.portrait << c.laterPosters;
  // Only the posters move: 2up-16up come from the first six row pairs.
  for (LONG id = 1; id <= 5; ++id)
    for (bool portrait : {true, false}) {
      EXPECT_EQ(NupPictureRow(id, portrait, true), NupPictureRow(id, portrait, false));
      // Six pairs fill rows 0 to 11, and 16-up turned is the last of them at 11.
      EXPECT_LT(NupPictureRow(id, portrait, true), 12);
    }
}

TEST(NupGeometry, OptionRowsWithAndWithoutPosters) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  // Flattens a table to "keyword=id/parameter" strings up to the empty keyword; a null table
  // yields an empty list, so a failed lookup shows up as a mismatch.
  auto rows = [](const NupOptionRow* row) {
    std::vector<std::string> out;
    for (; row && row->head.keyword[0]; ++row)
      out.push_back(std::string(row->head.keyword) + "=" + std::to_string(row->head.id) + "/" +
                    std::to_string(row->parameter));
    return out;
  };
  const std::vector<std::string> nup = {"2up=1/64866", "4up=2/64867", "6up=3/64868", "9up=4/64869",
                                        "16up=5/64870"};
  std::vector<std::string> all = nup;
  // The posters follow the N-up rows, so the table without posters equals the full one less its
  // last three rows.
  for (const char* poster : {"2x2=7/0", "3x3=8/0", "4x4=9/0"}) all.push_back(poster);
  EXPECT_EQ(rows(GetNupOptionTable(&sheet.page, FALSE)), all);
  EXPECT_EQ(rows(GetNupOptionTable(&sheet.page, TRUE)), nup);
  // The localisation pass's copies of the main table keep these rows.
  for (const char* name : {"Nup.All", "Nup.NoPoster", "Nup.NoPoster2"}) {
    // GetNupOptionTable takes "Nup.All" and "Nup.NoPoster2" just for a plug-in sheet at OS class
    // 0, so these are fetched by name here.
    const LocalizedTable* t = FindLocalizedTable(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(rows(reinterpret_cast<const NupOptionRow*>(t->rows)), std::string(name) == "Nup.All" ? all : nup) << name;
  }
  EXPECT_EQ(GetNupOptionTable(nullptr, FALSE), nullptr);
}

TEST(PageNumberLabel, Formats) {
  GlobalText* preview = FindGlobalText("DPE_PN_Preview_PageNum");
  ASSERT_NE(preview, nullptr);
  // The copy is bounded by the entry's own size. The "%s" in it must come out unchanged, which
  // shows that the text is passed as an argument.
  lstrcpynW(preview->text, u"%s pages", int(preview->units));  // outside text is never a format
  struct Row {
    BYTE format;
    const char16_t* label;
  } rows[] = {{1, u"5/%s pages"}, {2, u"5"}, {3, u"-5-"}, {4, u"2-5"}, {0, u"P5"}, {9, u"P5"}};
  // Format 4 puts the chapter first, hence "2-5"; 0 and 9 have no case of their own and share the
  // "P" form.
  for (const Row& r : rows) {
    OEMDEV o{};
    o.DateTimePageNo.bPN_PageNumFormat = r.format;
    o.DateTimePageNo.nPN_StartNum = 5;
    o.DateTimePageNo.nPN_ChapterNum = 2;
    WCHAR out[64];
    FormatPageNumberLabel(&o, out, 64);
    EXPECT_EQ(std::u16string(out), r.label) << int(r.format);
  }
  // The entry is the one FormatPageNumberLabel looks up, so it is emptied for whatever runs next.
  preview->text[0] = 0;
}

// Arial has ABC widths and MS Sans Serif, a raster font, has none. The layout arguments may be
// null because the answer rests on the font and the text.
TEST(GlyphTest, RasterFontsFailEmptyTextPasses) {
  HDC dc = CreateCompatibleDC(nullptr);
  struct Row {
    const char16_t* face;
    BOOL result;
  } rows[] = {{u"Arial", TRUE}, {u"MS Sans Serif", FALSE}};
  for (const Row& r : rows) {
    LOGFONTW lf{};
    lf.lfHeight = -20;
    lstrcpynW(lf.lfFaceName, r.face, 32);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_EQ(PlaceWatermarkText(dc, nullptr, nullptr, 0, nullptr, u"DRAFT", 0, 45), r.result);
    EXPECT_EQ(TileWatermarkText(dc, 600, nullptr, 0, nullptr, u"DRAFT", 45, 0, nullptr, nullptr), r.result);
    // Empty text passes even with the raster font, since no character is ever asked about.
    EXPECT_TRUE(TextHasGlyphWidths(dc, u"", 0));
    int width = 0;
    EXPECT_EQ(HasGlyphWidths(dc, u'W', &width), r.result);
    if (r.result) {
      EXPECT_GT(width, 0);
    }
    // A font must not be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EXPECT_FALSE(TextHasGlyphWidths(dc, nullptr, 5));
  DeleteDC(dc);
}

TEST(SmallHelpers, LabelCentredUnderThumb) {
  // Registers the trackbar class; without it the dialog could not create that control.
  InitCommonControls();
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_CAPTION, 0, 0, 200, 80);
  t.Title(u"Track").Font(9, u"MS Shell Dlg");
  t.Item(TRACKBAR_CLASSW, 1001, u"", WS_CHILD | WS_VISIBLE, 10, 10, 150, 20);
  t.Item(vlmtest::kStatic, 1002, u"0", WS_CHILD | WS_VISIBLE, 100, 35, 20, 8);
  std::vector<BYTE> bytes = t.Build();
  HWND dialog = VlmCreateDialogFromBytes(nullptr, bytes.data(), DWORD(bytes.size()), nullptr,
                                         [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  HWND track = GetDlgItem(dialog, 1001), label = GetDlgItem(dialog, 1002);
  SendMessageW(track, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  // Starts away from 0 so that the reset made by the helper can be seen.
  SendMessageW(track, TBM_SETPOS, TRUE, 7);
  RECT before{};
  GetWindowRect(label, &before);
  CenterLabelUnderTrackbarThumb(dialog, nullptr, 1001, 1002);
  EXPECT_EQ(SendMessageW(track, TBM_GETPOS, 0, 0), 0);
  RECT thumb{}, after{};
  SendMessageW(track, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  MapWindowPoints(track, dialog, reinterpret_cast<LPPOINT>(&thumb), 2);
  GetWindowRect(label, &after);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&after), 2);
  const int w = before.right - before.left;
  // The helper's own rounding is repeated here, using the label width measured before the move.
  EXPECT_EQ(after.left, thumb.left + (thumb.right - thumb.left + 1) / 2 - (w + 1) / 2);
  EXPECT_EQ(after.right - after.left, w);
  DestroyWindow(dialog);
}

// The hook child of an open or save dialog is shown: a topmost frame without
// an owner stops being topmost and comes to the front; an owned frame, or one
// that is not topmost, is left as it is.
TEST(SmallHelpers, FileDialogShownGivesUpTopmostWithoutOwner) {
  struct Case {
    const char* what;
    bool owned, topmost;
    bool topmostAfter, foreground;
  } cases[] = {
      {"topmost without owner", false, true, false, true},
      {"topmost with owner", true, true, true, false},
      {"not topmost", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND owner = CreateWindowExW(0, u"STATIC", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND other = CreateWindowExW(0, u"STATIC", u"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND frame = CreateWindowExW(c.topmost ? WS_EX_TOPMOST : 0, u"STATIC", u"frame", WS_POPUP | WS_VISIBLE, 0, 0,
                                 200, 100, c.owned ? owner : nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Another window takes the foreground first, so a frame found there afterwards was brought
    // there by the call.
    SetForegroundWindow(other);
    FileDlg_OnShowWindow(child);
    EXPECT_EQ((GetWindowLongPtrW(frame, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topmostAfter);
    EXPECT_EQ(GetForegroundWindow() == frame, c.foreground);
    // The frame goes before its owner: destroying an owner also destroys the windows it owns.
    DestroyWindow(frame);
    DestroyWindow(other);
    DestroyWindow(owner);
  }
}

TEST(SmallHelpers, PoolBoxByPositionAndShell) {
  ASSERT_TRUE(AllocMessagePool(MessagePool::MessageStr));
  auto* units = static_cast<WCHAR*>(GlobalLock(GetMessageStrPool()));
  // 16 bytes are seven characters and the NUL. Slots 3 and 4 are filled; slot 5 is left unwritten
  // for the empty-text case.
  std::memcpy(units + 3 * 350, u"Caption", 16);
  std::memcpy(units + 4 * 350, u"Body %d", 16);
  GlobalUnlock(GetMessageStrPool());
  VlmResetMessageBoxes();
  EXPECT_TRUE(PoolMessageBoxAt(nullptr, 3 * 350, 4 * 350, MB_OK));
  EXPECT_FALSE(PoolMessageBoxAt(nullptr, 3 * 350, 5 * 350, MB_OK));  // empty text: no box
  EXPECT_FALSE(PoolMessageBoxAt(nullptr, 999 * 350, 4 * 350, MB_OK));
  // Three calls, one box: the two refused calls must not leave a record. The "%d" in the body
  // arrives unformatted.
  ASSERT_EQ(VlmMessageBoxCount(), 1u);
  VLM_MESSAGEBOX_RECORD r{};
  VlmGetMessageBox(0, &r);
  EXPECT_EQ(std::u16string(r.text), u"Body %d");
  EXPECT_EQ(std::u16string(r.caption), u"Caption");
  FreeMessagePool(MessagePool::MessageStr);

  EXPECT_TRUE(ShellOpen(nullptr, u"http://192.0.2.10/"));
  EXPECT_FALSE(ShellOpen(nullptr, u"/no/such/file.txt"));
}

}  // namespace
