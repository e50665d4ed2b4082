#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdev/library_folder.h"
#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "decor/overlay_form.h"
#include "job_rig.h"
#include "model/switches.h"
#include "pagestore/pagestore.h"
#include "testsupport/form_files.h"
#include "testsupport/sysroot.h"


namespace {

using vlmtest::U16;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Header(WORD version, WORD size) {
  std::vector<uint8_t> h(size, 0);
  std::memcpy(h.data(), "VFO1", 4);
  h[4] = static_cast<uint8_t>(version);
  h[6] = static_cast<uint8_t>(size & 0xFF);
  h[7] = static_cast<uint8_t>(size >> 8);
  return h;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> StoreBytes(PageStore* store) {
  std::vector<uint8_t> out(store->length);
  DWORD read = 0;
  if (!out.empty()) Store_Read(store, 0, out.data(), store->length, &read);
  return out;
}

// The small form's drawing recorded in a memory store (the caller destroys
// it), null when it could not be recorded; `size` gets its length.
PageStore* RecordedSmallForm(DWORD* size) {
  const std::vector<uint8_t> ops = vlmtest::SmallFormData();
  *size = DWORD(ops.size());
  PageStore* store = Store_Create(1, kStoreMemory);
  if (store && !Store_Write(store, 0, ops.data(), *size)) {
    Store_Destroy(store);
    return nullptr;
  }
  return store;
}

TEST(OverlayForm, HeaderValidityAndWhereTheDataStarts) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir dir;
  const std::vector<uint8_t> data = {0xC0, 0x01, 0x42};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool valid;
  };
  auto with = [&](std::vector<uint8_t> h) {
    h.insert(h.end(), data.begin(), data.end());
    return h;
  };
  std::vector<uint8_t> shortHeader = Header(2, 224);
  shortHeader.resize(200);
  std::vector<uint8_t> badMagic = with(Header(2, 224));
  badMagic[3] = '2';
  const Case cases[] = {
      {"version 1, 96", with(Header(1, 96)), true},
      {"version 2, 224", with(Header(2, 224)), true},
      {"version 1, 224", with(Header(1, 224)), false},
      {"version 2, 96", with(Header(2, 96)), false},
      {"version 3, 224", with(Header(3, 224)), false},
      {"other magic", badMagic, false},
      {"shorter than 8 bytes", {'V', 'F', 'O', '1', 2, 0, 224}, false},
      {"shorter than its header", shortHeader, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("form.vfo");
    WriteAll(path, c.bytes);
    OverlayFormHeader header;
    ASSERT_EQ(Form_ReadHeader(U16(path).c_str(), &header), c.valid ? TRUE : FALSE);
    if (c.bytes.size() >= sizeof(OverlayFormHeader)) {
      EXPECT_EQ(Form_CheckHeader(c.bytes.data()), c.valid ? TRUE : FALSE);
    }
    if (!c.valid) continue;
    PageStore* store = Store_Create(1, kStoreMemory);
    ASSERT_TRUE(Form_ReadData(U16(path).c_str(), header.headerSize, store));
    EXPECT_EQ(StoreBytes(store), data);
    Store_Destroy(store);
  }
}

TEST(OverlayForm, HeaderOfANewForm) {
  OverlayFormHeader h;
  Form_BuildHeader(u"Letterhead", 2100, -2970, 1, 2, 600, &h);
  const auto* b = reinterpret_cast<const uint8_t*>(&h);
  const uint8_t head[] = {'V', 'F', 'O', '1', 2, 0, 224, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(b, head, sizeof head), 0);
  EXPECT_STREQ(h.name, "Letterhead");
  const uint8_t tail[] = {0x34, 0x08, 0, 0, 0x66, 0xF4, 0xFF, 0xFF, 1, 0, 2, 0, 0x58, 0x02, 0, 0};
  EXPECT_EQ(std::memcmp(b + 80, tail, sizeof tail), 0);
  for (int i = 96; i < 224; ++i) ASSERT_EQ(b[i], 0) << i;

  // Colour jobs and portrait sheets.
  Form_BuildHeader(u"x", 0, 0, 2, 1, 300, &h);
  EXPECT_EQ(h.colour, 2);
  EXPECT_EQ(h.orientation, 1);

  // 70 characters keep their first 63.
  std::u16string longName(70, u'n');
  Form_BuildHeader(longName.c_str(), 0, 0, 1, 1, 600, &h);
  EXPECT_EQ(std::string(h.name), std::string(63, 'n'));

  // A character the ANSI code page lacks: the name goes to the wide field.
  Form_BuildHeader(u"Form \u4E00", 0, 0, 1, 1, 600, &h);
  for (int i = 16; i < 80; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(std::u16string(h.wideName), u"Form \u4E00");
}

TEST(OverlayForm, FileRoundTripAndFailedSaves) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir dir;
  // Exactly two pieces of 64 KB: the last piece is full and still loads whole.
  PageStore* recorded = Store_Create(1, kStoreMemory);
  std::vector<uint8_t> bytes(2 * 65536);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(Store_Write(recorded, 0, bytes.data(), static_cast<DWORD>(bytes.size())));
  OverlayFormHeader header;
  Form_BuildHeader(u"Two pieces", 2100, 2970, 1, 1, 600, &header);
  std::u16string path = U16(dir.file("two.vfo"));
  ASSERT_TRUE(Form_CreateFile(path.c_str(), header, {recorded, 0, static_cast<DWORD>(bytes.size())}));
  std::vector<uint8_t> file = ReadAll(dir.file("two.vfo"));
  ASSERT_EQ(file.size(), 224 + bytes.size());
  EXPECT_EQ(std::memcmp(file.data(), &header, 224), 0);

  OverlayFormHeader read;
  ASSERT_TRUE(Form_ReadHeader(path.c_str(), &read));
  PageStore* loaded = Store_Create(2, kStoreMemory);
  ASSERT_TRUE(Form_ReadData(path.c_str(), read.headerSize, loaded));
  EXPECT_EQ(StoreBytes(loaded), bytes);

  // An empty recording, or one the store cannot give, saves nothing and leaves
  // the earlier form of that name whole.
  EXPECT_FALSE(Form_CreateFile(path.c_str(), header, {recorded, 0, 0}));
  EXPECT_FALSE(Form_CreateFile(path.c_str(), header, {recorded, 65536, 3 * 65536}));
  EXPECT_EQ(ReadAll(dir.file("two.vfo")), file);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"two.vfo"}) << "a temporary file is left";
  Store_Destroy(recorded);
  Store_Destroy(loaded);
}

// A form saved into a folder others may write to (shared, or open to all)
// never writes through a link planted where it or its temporary copy would
// go: the files the links point to stay as they were, and the form takes its
// name by rename. What a killed capture left there (an hour old, this
// user's, a plain file) goes; the links stay.
TEST(OverlayForm, PlantedLinksAreNeverWrittenThrough) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir dir;
  DWORD size = 0;
  PageStore* recorded = RecordedSmallForm(&size);
  ASSERT_NE(recorded, nullptr);
  OverlayFormHeader header;
  Form_BuildHeader(u"Shared", 2100, 2970, 1, 1, 600, &header);
  const std::vector<uint8_t> precious = {'m', 'i', 'n', 'e'};
  for (const mode_t mode : {01777, 0777}) {
    SCOPED_TRACE(mode);
    const std::string shared = dir.file("shared" + std::to_string(mode));
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), mode), 0);
    WriteAll(dir.file("letter.txt"), precious);
    WriteAll(dir.file("notes.txt"), precious);
    ASSERT_EQ(symlink(dir.file("letter.txt").c_str(), (shared + "/X.VFO.partial").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("notes.txt").c_str(), (shared + "/X.VFO").c_str()), 0);
    // Left by killed captures: the temporary copy of this build and of the
    // builds that wrote "<form>.partial".
    for (const char* left : {"vfo~0123456789abcdef.tmp", "Y.VFO.partial"}) {
      WriteAll(shared + "/" + left, precious);
      ASSERT_TRUE(vlmtest::Backdate(shared + "/" + left, 7200));
    }

    ASSERT_TRUE(Form_CreateFile(U16(shared + "/X.VFO").c_str(), header, {recorded, 0, size}));
    EXPECT_EQ(ReadAll(dir.file("letter.txt")), precious);
    EXPECT_EQ(ReadAll(dir.file("notes.txt")), precious);
    struct stat st;
    ASSERT_EQ(lstat((shared + "/X.VFO").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the form is not a file of its own";
    EXPECT_EQ(ReadAll(shared + "/X.VFO").size(), sizeof header + size);
    ASSERT_EQ(lstat((shared + "/X.VFO.partial").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"X.VFO", "X.VFO.partial", "Y.VFO.partial"}));

    // The next capture into the folder finds the copy a killed one of this
    // name left.
    ASSERT_EQ(unlink((shared + "/X.VFO.partial").c_str()), 0);
    WriteAll(shared + "/X.VFO.partial", precious);
    ASSERT_TRUE(vlmtest::Backdate(shared + "/X.VFO.partial", 7200));
    ASSERT_TRUE(Form_CreateFile(U16(shared + "/X.VFO").c_str(), header, {recorded, 0, size}));
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"X.VFO", "Y.VFO.partial"}));
  }
  Store_Destroy(recorded);
}

// The list is the printer's per-user key, or on Windows NT 4.0 its section
// of ZURERU.INI in the Windows folder, where the sheet lists it too.
TEST(OverlayForm, PerUserListAndLoadingByPosition) {
  jobtest::Rig rig;
  LPCWSTR printer = rig.pdev()->printerName;
  for (const DWORD major : {10u, 4u}) {
    SCOPED_TRACE(major);
    VlmSetSystemVersion(major, 0, VER_PLATFORM_WIN32_NT);
    vlmtest::TempDir dir;

    DWORD size = 0;
    PageStore* recorded = RecordedSmallForm(&size);
    ASSERT_NE(recorded, nullptr);
    OverlayFormHeader header;
    Form_BuildHeader(u"A", 2100, 2970, 1, 1, 600, &header);
    std::u16string a = U16(dir.file("a.vfo"));
    ASSERT_TRUE(Form_CreateFile(a.c_str(), header, {recorded, 0, size}));

    // Listed once, whatever the letter case; a shared-folder file is not listed.
    ASSERT_TRUE(Form_WriteRegistry(RegistryVendorName, printer, a.c_str(), static_cast<DWORD>(a.size()), 0));
    std::u16string upper = a;
    for (auto& c : upper)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    ASSERT_TRUE(Form_WriteRegistry(RegistryVendorName, printer, upper.c_str(), static_cast<DWORD>(upper.size()), 0));
    ASSERT_TRUE(Form_WriteRegistry(RegistryVendorName, printer, u"C:\\shared\\b.vfo", 16, 1));
    WCHAR value[MAX_PATH];
    ASSERT_TRUE(Form_ReadRegistry(RegistryVendorName, printer, 1, value, MAX_PATH));
    EXPECT_EQ(std::u16string(value), a);
    EXPECT_FALSE(Form_ReadRegistry(RegistryVendorName, printer, 2, value, MAX_PATH));
    EXPECT_EQ(value[0], 0);

    PageStore* store = Store_Create(2, kStoreMemory);
    ASSERT_TRUE(Form_LoadIntoStore(rig.pdev(), store, 0));
    EXPECT_EQ(StoreBytes(store), vlmtest::SmallFormData());
    // The file damaged after the job was let through: the bytes loaded are
    // checked before they are sent, and the form is left off with a note.
    std::vector<uint8_t> cut = ReadAll(dir.file("a.vfo"));
    cut.pop_back();
    WriteAll(dir.file("a.vfo"), cut);
    const DWORD notes = VlmDebugOutputCount();
    EXPECT_FALSE(Form_LoadIntoStore(rig.pdev(), store, 0));
    EXPECT_EQ(store->length, 0u);
    ASSERT_EQ(VlmDebugOutputCount(), notes + 1);
    WCHAR note[1024] = {};
    VlmGetDebugOutput(notes, note, 1024);
    EXPECT_NE(std::u16string(note).find(a), std::u16string::npos);
    // A position with no value, and a network path written into the list.
    EXPECT_FALSE(Form_LoadIntoStore(rig.pdev(), store, 1));
    EXPECT_FALSE(Form_LoadIntoStore(rig.pdev(), store, -1));
    ASSERT_TRUE(Form_WriteRegistry(RegistryVendorName, printer, u"\\\\server\\forms\\a.vfo", 20, 0));
    EXPECT_FALSE(Form_LoadIntoStore(rig.pdev(), store, 1));
    Store_Destroy(store);
    Store_Destroy(recorded);
    WCHAR ini[MAX_PATH] = {}, listed[MAX_PATH] = {};
    EXPECT_EQ(Form_ListIniFile(ini, MAX_PATH), major == 4 ? TRUE : FALSE);
    if (major == 4) {
      GetPrivateProfileStringW(printer, u"FormCount", u"", listed, MAX_PATH, ini);
      EXPECT_EQ(std::u16string(listed), u"2");
    }
  }
  VlmResetSystemVersion();
}

TEST(OverlayForm, SaveWithoutTheUiLibraryIsAFailureNotACancel) {
  jobtest::Rig rig;
  Core_SetLibraryFolder(u"/nonexistent/");
  PageStore* recorded = Store_Create(1, kStoreMemory);
  const uint8_t ops[] = {0x41};
  ASSERT_TRUE(Store_Write(recorded, 0, ops, sizeof ops));
  SetLastError(0);
  EXPECT_FALSE(Form_SaveOverlayForm(rig.pdev(), {recorded, 0, 1}));
  EXPECT_NE(GetLastError(), DWORD(ERROR_CANCELLED));
  EXPECT_NE(GetLastError(), DWORD(ERROR_SUCCESS));
  Store_Destroy(recorded);
}

}  // namespace
