// DrvEscape on a live device context: one guard table (sizes and buffers
// around each boundary, with and without the context's secret), the record
// maps of the credential escapes, and the secret rules.
#include <cstring>
#include <memory>
#include <vector>

#include "draw_rig.h"
#include "records/oemdev.h"

namespace {

using vlmdraw::DrawRig;

class Escapes : public DrawRig {
 protected:
  ULONG Esc(ULONG code, ULONG cjIn, void* in, ULONG cjOut, void* out) {
    return Hook(vlmdrvxx::kDrvEscape)(so, code, cjIn, in, cjOut, out);
  }
  // The secret of this context (the first request only).
  std::vector<BYTE> Secret() {
    std::vector<BYTE> secret(vlmdrvxx::kEscSecretSize);
    EXPECT_EQ(Esc(vlmdrvxx::kEscGetSecret, 0, nullptr, static_cast<ULONG>(secret.size()), secret.data()), 1u);
    return secret;
  }
  // `code` inside a call that carries `secret`.
  ULONG Guarded(const std::vector<BYTE>& secret, ULONG code, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
    vlmdrvxx::GuardedEscapeHead head{};
    std::memcpy(head.secret, secret.data(), sizeof head.secret);
    head.code = code;
    std::vector<BYTE> call(sizeof head + cjIn);
    std::memcpy(call.data(), &head, sizeof head);
    if (cjIn) std::memcpy(call.data() + sizeof head, in, cjIn);
    return Esc(vlmdrvxx::kEscGuardedCall, static_cast<ULONG>(call.size()), call.data(), cjOut, out);
  }
  OEMDEV& Oem() { return Record()->job.oemdev; }
};

struct GuardRow {
  const char* name;
  ULONG code;
  ULONG cjIn;   // with an input buffer of that size; ~0u: no buffer
  ULONG cjOut;  // likewise
  bool withSecret;  // inside a guarded call
  ULONG result;
};

constexpr ULONG kNone = ~0u;

// clang-format off
const GuardRow kGuards[] = {
  {"query needs two bytes",          QUERYESCSUPPORT, 1, kNone, false, 0},
  {"query without buffer",           QUERYESCSUPPORT, kNone, kNone, false, 0},
  {"unknown code",                   0x12345, 64, 64, true, 0},
  {"passthrough unsupported",        PASSTHROUGH, 16, 16, false, 0},
  {"copy count without buffers",     SETCOPYCOUNT, kNone, kNone, false, 1},
  {"record copy one byte short",     0x10001, kNone, 35855, true, 0},
  {"record copy whole",              0x10001, kNone, 35856, true, 1},
  {"record copy without secret",     0x10001, kNone, 35856, false, 0},
  {"record copy 0x10005 short",      0x10005, kNone, 35855, true, 0},
  {"record copy 0x10005 whole",      0x10005, kNone, 35856, true, 1},
  {"sheet orientation no output",    0x10004, kNone, 0, false, 0},
  {"sheet orientation",              0x10004, kNone, 1, false, 1},
  {"u32 escape with 3 bytes",        0x20001, 3, kNone, false, 0},
  {"u32 escape with 4 bytes",        0x20001, 4, kNone, false, 1},
  {"u32 escape without buffer",      0x20004, kNone, kNone, false, 0},
  {"tab mark 4 bytes",               0x2000D, 4, kNone, false, 0},
  {"tab mark 5 bytes",               0x2000D, 5, kNone, false, 1},
  {"user data 903",                  0x2000F, 903, kNone, true, 0},
  {"user data 904 without secret",   0x2000F, 904, kNone, false, 0},
  {"user data 904",                  0x2000F, 904, kNone, true, 1},
  {"user auth 902",                  0x20015, 902, kNone, true, 0},
  {"user auth 903",                  0x20015, 903, kNone, true, 1},
  {"option index past the list",     0x20016, 4, kNone, true, 0},
  {"job id 26 bytes",                0x30007, 26, kNone, false, 0},
  {"job id 27 bytes",                0x30007, 27, kNone, false, 1},
  {"date 8 bytes",                   0x30011, 8, kNone, false, 0},
  {"date 9 bytes",                   0x30011, 9, kNone, false, 1},
  {"no-op escape",                   0x3000F, kNone, kNone, false, 1},
  {"copy protect one short",         0x30015, 7663, kNone, true, 0},
  {"copy protect",                   0x30015, 7664, kNone, true, 1},
  {"watermark 450 in",               0x30018, 450, kNone, true, 0},
  {"watermark with 450 out",         0x30018, 451, 450, true, 0},
  {"watermark without output",       0x30018, 451, kNone, true, 1},
  {"watermark exchanged",            0x30018, 451, 451, true, 1},
  {"watermark without secret",       0x30018, 451, kNone, false, 0},
  {"notice one short",               0x3001A, 9203, kNone, false, 0},
  {"apply notice without a notice",  0x3001C, kNone, kNone, true, 0},
  {"handle 3 bytes",                 0x40001, 3, kNone, false, 0},
  {"suppress read 3 bytes",          0x40003, kNone, 3, false, 0},
  {"replace OEMDEV one short",       0x40004, 7663, kNone, true, 0},
  {"replace OEMDEV without secret",  0x40004, 7664, kNone, false, 0},
  {"InterimUI one short",            0x40005, 4471, kNone, true, 0},
  {"DevOption one short",            0x40020, 1503, kNone, true, 0},
  {"stored page output 520",         0x60001, 2, 520, true, 0},
  {"stored page past the list",      0x60001, 2, 540, true, 0},
  {"short text 3 bytes",             0x70001, 3, kNone, false, 0},
  {"stream name empty",              0x30005, 0, kNone, false, 0},
  {"credentials without secret",     vlmdrvxx::kEscCopyCredentials, kNone, 7664, false, 0},
  {"credentials one short",          vlmdrvxx::kEscCopyCredentials, kNone, 7663, true, 0},
  {"credentials",                    vlmdrvxx::kEscCopyCredentials, kNone, 7664, true, 1},
};
// clang-format on

// Each guard: the result, and the record unchanged whenever it is 0.
TEST_F(Escapes, GuardTable) {
  std::vector<BYTE> secret = Secret();
  for (const GuardRow& row : kGuards) {
    SCOPED_TRACE(row.name);
    std::vector<BYTE> in(row.cjIn == kNone ? 0 : row.cjIn, 0);
    std::vector<BYTE> out(row.cjOut == kNone ? 0 : row.cjOut, 0xEE);
    if (row.code == 0x20016) std::memset(in.data(), 0x7F, 4);  // far past any option list
    if (row.code == QUERYESCSUPPORT && !in.empty()) in[0] = SETCOPYCOUNT;
    std::vector<BYTE> before(reinterpret_cast<BYTE*>(Record()), reinterpret_cast<BYTE*>(Record()) + kCorePDEVSize);
    const ULONG cjIn = row.cjIn == kNone ? 0 : row.cjIn, cjOut = row.cjOut == kNone ? 0 : row.cjOut;
    void* inBuffer = row.cjIn == kNone ? nullptr : in.data();
    void* outBuffer = row.cjOut == kNone ? nullptr : out.data();
    ULONG got = row.withSecret ? Guarded(secret, row.code, cjIn, inBuffer, cjOut, outBuffer)
                          : Esc(row.code, cjIn, inBuffer, cjOut, outBuffer);
    EXPECT_EQ(got, row.result);
    if (got == 0) {
      EXPECT_EQ(std::memcmp(before.data(), Record(), kCorePDEVSize), 0) << "the record changed";
      for (BYTE b : out) ASSERT_EQ(b, 0xEE) << "output written";
    }
  }
}

TEST_F(Escapes, QuerySupport) {
  struct {
    WORD code;
    ULONG answer;
  } rows[] = {{QUERYESCSUPPORT, 1}, {SETCOPYCOUNT, 1}, {PASSTHROUGH, 0}, {GETTECHNOLOGY, 0}, {10000, 1},
               {10002, 1},
               {10004, 1}, {0x1, 0}};
  for (auto row : rows) {
    WORD code = row.code;
    EXPECT_EQ(Esc(QUERYESCSUPPORT, 2, &code, 0, nullptr), row.answer) << code;
  }
}

// The secret is handed out once; a wrong one admits nothing, and a call with
// the right one leaves nothing admitted after it. A guarded call holds one
// escape of the table, never another guarded call or the secret.
TEST_F(Escapes, SecretRules) {
  std::vector<BYTE> secret = Secret();
  std::vector<BYTE> again(16);
  EXPECT_EQ(Esc(vlmdrvxx::kEscGetSecret, 0, nullptr, 16, again.data()), 0u);
  std::vector<BYTE> wrong = secret;
  wrong[7] ^= 1;
  std::vector<BYTE> copy(kCorePDEVSize);
  EXPECT_EQ(Guarded(wrong, 0x10001, 0, nullptr, kCorePDEVSize, copy.data()), 0u);
  EXPECT_EQ(Guarded(secret, 0x10001, 0, nullptr, kCorePDEVSize, copy.data()), 1u);
  EXPECT_EQ(Esc(0x10001, 0, nullptr, kCorePDEVSize, copy.data()), 0u);  // nothing stays admitted
  EXPECT_EQ(Guarded(secret, vlmdrvxx::kEscGetSecret, 0, nullptr, 16, again.data()), 0u);
  std::vector<BYTE> inner(sizeof(vlmdrvxx::GuardedEscapeHead));
  EXPECT_EQ(Guarded(secret, vlmdrvxx::kEscGuardedCall, ULONG(inner.size()), inner.data(), 0, nullptr), 0u);
  // A head cut short admits nothing.
  EXPECT_EQ(Esc(vlmdrvxx::kEscGuardedCall, 19, secret.data(), kCorePDEVSize, copy.data()), 0u);
}

// A record that could draw no secret admits nothing, not even a caller that
// presents the all-zero bytes it holds in its place.
TEST_F(Escapes, RecordWithoutASecretAdmitsNothing) {
  Record()->native.escapeSecretDrawn = 0;
  std::memset(Record()->native.escapeSecret, 0, sizeof Record()->native.escapeSecret);
  std::vector<BYTE> copy(kCorePDEVSize);
  EXPECT_EQ(Guarded(std::vector<BYTE>(16, 0), 0x10001, 0, nullptr, kCorePDEVSize, copy.data()), 0u);
}

// The copies handed out carry no password and no interim-input record; the
// settings of the first recorded page are not asked for here.
TEST_F(Escapes, RecordCopiesBlankTheSecrets) {
  std::memset(Oem().szAuthUserPass, 'u', sizeof Oem().szAuthUserPass);
  std::memset(Oem().szJobPass, 'j', sizeof Oem().szJobPass);
  Oem().wJobPassLen = 9;
  std::memset(Record()->interimUI, 'i', sizeof Record()->interimUI);
  Oem().nCopies = 3;
  std::vector<BYTE> secret = Secret();
  for (ULONG code : {0x10001u, 0x10005u}) {
    SCOPED_TRACE(code);
    std::vector<BYTE> copy(kCorePDEVSize);
    ASSERT_EQ(Guarded(secret, code, 0, nullptr, kCorePDEVSize, copy.data()), 1u);
    const auto* image = reinterpret_cast<const CorePDEVImage*>(copy.data());
    EXPECT_EQ(image->job.oemdev.nCopies, 3);
    EXPECT_EQ(image->job.oemdev.szAuthUserPass[0], 0);
    EXPECT_EQ(image->job.oemdev.szJobPass[40], 0);
    EXPECT_EQ(image->job.oemdev.wJobPassLen, 0);
    EXPECT_EQ(image->interimUI[100], 0);
  }
  EXPECT_EQ(Oem().szJobPass[0], 'j');  // the record keeps them
  // The settings block for the library's own credential steps keeps them too.
  auto block = std::make_unique<OEMDEV>();
  ASSERT_EQ(Guarded(secret, vlmdrvxx::kEscCopyCredentials, 0, nullptr, sizeof(OEMDEV), block.get()), 1u);
  EXPECT_EQ(block->szAuthUserPass[80], 'u');
  EXPECT_EQ(block->szJobPass[0], 'j');
  EXPECT_EQ(block->wJobPassLen, 9);
  EXPECT_EQ(block->nCopies, 3);
}

// Distinct byte patterns: each span of the 904-byte record lands where the
// table says, bytes outside the spans are not read.
TEST_F(Escapes, UserDataRecordMap) {
  std::vector<BYTE> in(904);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 7 + 1);
  std::vector<BYTE> secret = Secret();
  ASSERT_EQ(Guarded(secret, 0x2000F, 904, in.data(), 0, nullptr), 1u);
  const BYTE* oem = reinterpret_cast<const BYTE*>(&Oem());
  struct {
    int from, to, size;
  } spans[] = {{0, 7132, 1},    {2, 7134, 162},  {164, 7296, 81}, {246, 7378, 2}, {248, 7380, 26},
               {274, 7406, 73}, {348, 7480, 2},  {350, 1142, 2},  {352, 769, 73}, {426, 842, 2},
               {428, 3040, 73}, {502, 3114, 2},  {504, 635, 1},   {602, 7488, 1}};
  for (auto s : spans) {
    SCOPED_TRACE(s.from);
    EXPECT_EQ(std::memcmp(oem + s.to, in.data() + s.from, static_cast<size_t>(s.size)), 0);
  }
}

// The 903-byte record: UTF-16 spans copied up to their NUL, then zero-filled
// and terminated.
TEST_F(Escapes, UserAuthRecordMap) {
  std::vector<BYTE> in(903, 0);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 5 + 3);
  // The user name (at 1) stops after 3 units; the domain (349) runs full length.
  in[1 + 6] = 0;
  in[1 + 7] = 0;
  std::memset(&Oem().szAuthUserName, 0x55, sizeof Oem().szAuthUserName);
  std::vector<BYTE> secret = Secret();
  ASSERT_EQ(Guarded(secret, 0x20015, 903, in.data(), 0, nullptr), 1u);
  const BYTE* oem = reinterpret_cast<const BYTE*>(&Oem());
  EXPECT_EQ(oem[7132], in[0]);
  EXPECT_EQ(std::memcmp(oem + 7134, in.data() + 1, 6), 0);
  for (int i = 6; i < 162; ++i) ASSERT_EQ(oem[7134 + i], 0) << i;
  EXPECT_EQ(std::memcmp(oem + 7296, in.data() + 163, 81), 0);
  EXPECT_EQ(std::memcmp(oem + 7378, in.data() + 244, 2), 0);
  EXPECT_EQ(std::memcmp(oem + 1144, in.data() + 349, 160), 0);
  EXPECT_EQ(oem[1304], 0);
  EXPECT_EQ(oem[1305], 0);
  EXPECT_EQ(std::memcmp(oem + 1306, in.data() + 511, 16), 0);
  EXPECT_EQ(std::memcmp(oem + 1324, in.data() + 529, 73), 0);
  EXPECT_EQ(std::memcmp(oem + 1398, in.data() + 602, 2), 0);
}

// The inter-sheet list: the size follows the count; the kept copy's word
// at 38 names its first entry.
TEST_F(Escapes, InterSheetListSizeFollowsItsCount) {
  std::vector<BYTE> list(1234, 0xAB);
  DWORD count = 2;
  std::memcpy(list.data() + 34, &count, 4);
  EXPECT_EQ(Esc(0x2000A, 1233, list.data(), 0, nullptr), 0u);
  EXPECT_EQ(Esc(0x2000A, 1234, list.data(), 0, nullptr), 1u);
  ASSERT_NE(Record()->native.interSheetList, nullptr);
  DWORD first;
  std::memcpy(&first, Record()->native.interSheetList + 38, 4);
  EXPECT_EQ(first, 78u);
  count = 0xFFFFFFFFu;  // a count whose size wraps 32 bits
  std::memcpy(list.data() + 34, &count, 4);
  EXPECT_EQ(Esc(0x2000A, 1234, list.data(), 0, nullptr), 0u);
}

// Suppression: later reads say so, and the page and the document still end
// successfully (with whatever reached the spooler before).
TEST_F(Escapes, SuppressedJobStillEndsPages) {
  StartPage();
  EXPECT_EQ(Esc(0x40002, 0, nullptr, 0, nullptr), 1u);
  DWORD flag = 0;
  EXPECT_EQ(Esc(0x40003, 0, nullptr, 4, &flag), 1u);
  EXPECT_EQ(flag, 1u);
  EndPage();
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvEndDoc)(so, 0));
}

// A handle the application passed stays the application's.
TEST_F(Escapes, PassedHandleIsNeverClosed) {
  std::string path = root.path() + "/handle.txt";
  HANDLE file = CreateFileW(vlmtest::U16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD value = CoreHandleValue(file);
  EXPECT_EQ(Esc(0x40001, 4, &value, 0, nullptr), 1u);
  EngUnlockSurface(so);
  so = nullptr;
  Hook(vlmdrvxx::kDrvDisableSurface)(dhpdev);
  surface = nullptr;
  Hook(vlmdrvxx::kDrvDisablePDEV)(dhpdev);
  dhpdev = nullptr;
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "ok", 2, &written, nullptr));
  EXPECT_TRUE(CloseHandle(file));
}

}  // namespace
