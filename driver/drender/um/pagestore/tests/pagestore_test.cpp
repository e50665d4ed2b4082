#include "pagestore/pagestore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testsupport/sysroot.h"

namespace fs = std::filesystem;
using vlmtest::U8;

namespace {

std::vector<BYTE> Pattern(size_t n, unsigned seed) {
  std::vector<BYTE> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>((i * 31 + seed * 7 + (i >> 8)) & 0xFF);
  return b;
}

class PageStoreTest : public ::testing::Test {
 protected:
  std::string TempFolder() const { return root_.path() + "/Temp"; }
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    if (fs::exists(TempFolder()))
      for (const auto& e : fs::directory_iterator(TempFolder())) names.push_back(e.path().filename().string());
    return names;
  }
  std::vector<BYTE> ReadAll(PageStore* s, DWORD offset, DWORD count, BOOL* ok = nullptr) {
    std::vector<BYTE> b(count);
    DWORD got = 0;
    BOOL r = Store_Read(s, offset, b.data(), count, &got);
    if (ok) *ok = r;
    b.resize(got);
    return b;
  }

  vlmtest::TempSysRoot root_;
};

const SHORT kKinds[] = {kStoreMemory, kStoreFile};

}  // namespace

TEST_F(PageStoreTest, WriteReadAndClearInBothKinds) {
  for (SHORT kind : kKinds) {
    SCOPED_TRACE(kind == kStoreMemory ? "memory" : "file");
    PageStore* s = Store_Create(7, kind);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kind);
    EXPECT_EQ(s->length, 0u);
    if (kind == kStoreMemory) {
      EXPECT_EQ(s->blockCount, 1);
      EXPECT_EQ(s->capacity, kStoreBlockSize);
    }

    std::vector<BYTE> data = Pattern(70000, 1);
    ASSERT_TRUE(Store_Write(s, 0, data.data(), 70000));
    EXPECT_EQ(s->length, 70000u);
    if (kind == kStoreMemory) {
      EXPECT_EQ(s->blockCount, 2) << "70,000 bytes take two blocks";
    }
    // Across the block boundary: 6 bytes of the first block, 4 of the second.
    EXPECT_EQ(ReadAll(s, 65530, 10), std::vector<BYTE>(data.begin() + 65530, data.begin() + 65540));

    struct ReadCase {
      const char* name;
      DWORD offset, count;
      BOOL ok;
      DWORD got;
    } reads[] = {
        {"whole", 0, 70000, TRUE, 70000},
        {"at the length", 70000, 1, FALSE, 0},
        {"past the length", 80000, 1, FALSE, 0},
        {"running past the length", 69990, 100, TRUE, 10},
        {"zero count", 5, 0, FALSE, 0},
    };
    for (const ReadCase& r : reads) {
      BOOL ok = FALSE;
      std::vector<BYTE> got = ReadAll(s, r.offset, r.count, &ok);
      EXPECT_EQ(ok, r.ok) << r.name;
      ASSERT_EQ(got.size(), r.got) << r.name;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + (r.got ? r.offset : 0))) << r.name;
    }

    EXPECT_FALSE(Store_Write(s, 0, nullptr, 5));
    EXPECT_FALSE(Store_Write(s, 0, data.data(), 0));
    EXPECT_FALSE(Store_Write(nullptr, 0, data.data(), 5));
    EXPECT_FALSE(Store_Write(s, 0xFFFFFFF0u, data.data(), 0x20)) << "the length would leave 32 bits";
    EXPECT_EQ(s->length, 70000u);

    // Overwrite in the middle, append behind, write past the end leaving a gap.
    ASSERT_TRUE(Store_Write(s, 100, "XYZ", 3));
    ASSERT_TRUE(Store_Append(s, "end", 3));
    EXPECT_EQ(s->length, 70003u);
    EXPECT_EQ(ReadAll(s, 99, 5), (std::vector<BYTE>{data[99], 'X', 'Y', 'Z', data[103]}));
    EXPECT_EQ(ReadAll(s, 70000, 3), (std::vector<BYTE>{'e', 'n', 'd'}));
    ASSERT_TRUE(Store_Write(s, 200000, "!", 1));
    EXPECT_EQ(s->length, 200001u);
    EXPECT_EQ(ReadAll(s, 199998, 3), (std::vector<BYTE>{0, 0, '!'}));

    // Emptying with keep keeps the blocks, or the file under its name and handle.
    std::u16string name = s->fileName;
    HANDLE file = s->file;
    WORD blocks = s->blockCount;
    Store_Clear(s, TRUE);
    EXPECT_EQ(s->length, 0u);
    BOOL ok = TRUE;
    EXPECT_TRUE(ReadAll(s, 0, 1, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(s->blockCount, blocks);
    EXPECT_EQ(std::u16string(s->fileName), name);
    EXPECT_EQ(s->file, file);
    ASSERT_TRUE(Store_Append(s, "again", 5));
    EXPECT_EQ(ReadAll(s, 0, 100), (std::vector<BYTE>{'a', 'g', 'a', 'i', 'n'}));
    EXPECT_EQ(TempFiles().size(), kind == kStoreFile ? 1u : 0u);

    Store_Clear(s, FALSE);
    EXPECT_EQ(s->length, 0u);
    EXPECT_EQ(s->blockCount, 0);
    EXPECT_TRUE(TempFiles().empty()) << "emptying without keep removes the file";
    Store_Destroy(s);
  }
  Store_Destroy(nullptr);
}

// The temporary file holds the recorded job (PJL header included): it has a
// name no other job holds, only its owner may read it, and it is always removed.
TEST_F(PageStoreTest, TemporaryFilesAreUniquePrivateAndRemoved) {
  WCHAR name[MAX_PATH];
  ASSERT_TRUE(Store_MakeTempName(0x1234ABCD, name, MAX_PATH));
  std::string n8 = U8(name);
  EXPECT_EQ(n8.substr(n8.size() - 13), "\\vp34abcd.tmp");
  WCHAR small[8];
  EXPECT_FALSE(Store_MakeTempName(1, small, 8));

  PageStore* a = Store_Create(0x2A, kStoreFile);
  PageStore* b = Store_Create(0x2A, kStoreFile);  // same spooler job id
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::string an = U8(a->fileName);
  EXPECT_EQ(an.substr(an.size() - 12), "vp00002a.tmp");
  EXPECT_NE(std::u16string(a->fileName), std::u16string(b->fileName)) << "the second job must not truncate the first";
  ASSERT_TRUE(Store_Append(a, "first job", 9));
  ASSERT_TRUE(Store_Append(b, "second", 6));
  EXPECT_EQ(ReadAll(a, 0, 100), (std::vector<BYTE>{'f', 'i', 'r', 's', 't', ' ', 'j', 'o', 'b'}));
  std::vector<std::string> files = TempFiles();
  ASSERT_EQ(files.size(), 2u);
  for (const std::string& f : files) {
    struct stat st;
    ASSERT_EQ(stat((TempFolder() + "/" + f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  // Another opener cannot read the recorded job while it is in use.
  EXPECT_EQ(CreateFileW(a->fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);

  // A failed write leaves nothing behind either once the store is destroyed.
  EXPECT_FALSE(Store_Write(b, 0xFFFFFFFFu, "x", 2));
  Store_Destroy(a);
  Store_Destroy(b);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PageStoreTest, NoTempNameWhenTheTempFolderLeavesNoRoom) {
  vlmtest::TempDir deep;
  std::string folder = deep.path() + "/" + std::string(240, 'd');
  ASSERT_TRUE(fs::create_directories(folder));
  ASSERT_TRUE(VlmSetSystemRoot(folder.c_str()));
  WCHAR name[MAX_PATH];
  EXPECT_FALSE(Store_MakeTempName(1, name, MAX_PATH));
  EXPECT_EQ(Store_Create(1, kStoreFile), nullptr);
  EXPECT_FALSE(fs::exists(folder + "/Temp") && !fs::is_empty(folder + "/Temp"));
  VlmSetSystemRoot(root_.path().c_str());
}

TEST_F(PageStoreTest, CopyBetweenStores) {
  struct Case {
    const char* name;
    SHORT from, to;
  } cases[] = {{"memory to file", kStoreMemory, kStoreFile},
               {"file to memory", kStoreFile, kStoreMemory},
               {"memory to memory", kStoreMemory, kStoreMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageStore* src = Store_Create(1, c.from);
    PageStore* dst = Store_Create(2, c.to);
    std::vector<BYTE> data = Pattern(150000, 3);
    ASSERT_TRUE(Store_Write(src, 0, data.data(), 150000));
    ASSERT_TRUE(Store_Append(dst, "head", 4));
    ASSERT_TRUE(Store_Copy(src, 10, dst, 4, 140000));
    EXPECT_EQ(dst->length, 140004u);
    EXPECT_EQ(ReadAll(dst, 4, 140000), std::vector<BYTE>(data.begin() + 10, data.begin() + 140010));
    EXPECT_FALSE(Store_Copy(src, 100000, dst, 0, 60000)) << "the source holds only 50,000 bytes from there";
    Store_Destroy(src);
    Store_Destroy(dst);
  }
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(PageStoreTest, PageRecords) {
  PageStore* buffer = Store_Create(3, kStoreMemory);
  PageStore* job = Store_Create(3, kStoreFile);
  ASSERT_TRUE(Store_Append(job, "HEAD", 4));
  ASSERT_TRUE(Store_Append(buffer, "page one", 8));

  PageSettings settings{};
  settings.nPaperSize = 9;
  settings.nOrientation = 2;
  settings.byTabPaperMark = 255;
  StoredPage entry;
  std::memset(&entry, 0xCC, sizeof entry);
  Store_InitPageRecord(&entry, 5, buffer, &settings);
  EXPECT_EQ(entry.kind, 5u);
  EXPECT_EQ(entry.pageNumber, 0u);
  EXPECT_EQ(entry.store, buffer);
  EXPECT_EQ(entry.start, 0u);
  EXPECT_EQ(entry.length, 8u);
  EXPECT_EQ(std::memcmp(&entry.settings, &settings, sizeof settings), 0);
  StoredPage zeroed;
  Store_InitPageRecord(&zeroed, 1, buffer, nullptr);
  EXPECT_EQ(zeroed.settings.nPaperSize, 0);

  // Without a destination the entry keeps pointing at the template's bytes.
  StoredPage* same = Store_NewPageRecord(&entry, nullptr, 4);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->store, buffer);
  EXPECT_EQ(same->pageNumber, 4u);
  GlobalFree(same);

  // With one, the bytes move to its end.
  StoredPage* moved = Store_NewPageRecord(&entry, job, 1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->store, job);
  EXPECT_EQ(moved->start, 4u);
  EXPECT_EQ(moved->length, 8u);
  EXPECT_EQ(ReadAll(job, 0, 100), (std::vector<BYTE>{'H', 'E', 'A', 'D', 'p', 'a', 'g', 'e', ' ', 'o', 'n', 'e'}));
  GlobalFree(moved);

  StoredPage* list = Store_AppendPageRecord(nullptr, 0, &entry, job, 1);
  ASSERT_NE(list, nullptr);
  StoredPage* longer = Store_AppendPageRecord(list, 1, &entry, job, 2);
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(longer[0].start, 12u);
  EXPECT_EQ(longer[1].start, 20u);
  EXPECT_EQ(longer[1].pageNumber, 2u);
  EXPECT_EQ(longer[1].settings.nOrientation, 2);
  EXPECT_EQ(Store_AppendPageRecord(longer, 0, &entry, job, 3), nullptr) << "array and count disagree";
  EXPECT_EQ(Store_AppendPageRecord(nullptr, 2, &entry, job, 3), nullptr) << "array and count disagree";
  EXPECT_EQ(longer[1].pageNumber, 2u) << "a refused append keeps the old array";
  GlobalFree(longer);
  Store_Destroy(buffer);
  Store_Destroy(job);
}
