// The built VLMDRVXU.DLL as its callers reach it: loaded and freed by path
// through the platform's module loader in a temporary driver folder, its
// start-up and teardown observed in the platform's call trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vlmplat/base.h>
#include <vlmplat/trace.h>

#include "driver_folder.h"
#include "exports/vlmdrvxu.h"

namespace {

using uitest::DriverFolder;
using uitest::IsLoaded;

const std::vector<std::string> kAttachSteps = {
    "VLMDRVXU attach 1 module handle",          "VLMDRVXU attach 2 resource libraries",
    "VLMDRVXU attach 3 device-API library",     "VLMDRVXU attach 4 message pools",
    "VLMDRVXU attach 5 dialog hint blocks",     "VLMDRVXU attach 6 special item indexes",
    "VLMDRVXU attach 7 localisation",           "VLMDRVXU attach 8 constraint rules",
    "VLMDRVXU attach 9 model-dependent library", "VLMDRVXU attach 10 setting item table",
    "VLMDRVXU attach 11 version texts",
};
const std::vector<std::string> kDetachSteps = {
    "VLMDRVXU detach 1 message pools",          "VLMDRVXU detach 2 dialog hint blocks",
    "VLMDRVXU detach 3 hint tooltip windows",   "VLMDRVXU detach 4 device-API library",
    "VLMDRVXU detach 5 resource libraries",     "VLMDRVXU detach 6 constraint rules",
    "VLMDRVXU detach 7 rule-to-item map",       "VLMDRVXU detach 8 model record",
    "VLMDRVXU detach 9 setting item table",     "VLMDRVXU detach 10 installer error messages",
    "VLMDRVXU detach 11 model-dependent library",
};

std::vector<std::string> RecordedEvents() {
  std::vector<std::string> events;
  for (DWORD i = 0; i < VlmTraceCount(); ++i) events.push_back(VlmTraceEvent(i));
  return events;
}

std::vector<std::string> StepMarkers(const std::vector<std::string>& events) {
  std::vector<std::string> steps;
  for (const std::string& e : events)
    if (e.rfind("VLMDRVXU attach ", 0) == 0 || e.rfind("VLMDRVXU detach ", 0) == 0) steps.push_back(e);
  return steps;
}

size_t IndexOf(const std::vector<std::string>& events, const std::string& event) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i] == event) return i;
  return events.size();
}

// Every platform event that names `file` lies between the two step markers.
void ExpectWithinStep(const std::vector<std::string>& events, const std::string& file, const std::string& after,
                      const std::string& before) {
  size_t from = IndexOf(events, after);
  size_t to = before.empty() ? events.size() : IndexOf(events, before);
  for (size_t i = 0; i < events.size(); ++i) {
    const std::string& e = events[i];
    if (e.rfind("VLMDRVXU ", 0) == 0 || e.find(file) == std::string::npos) continue;
    bool isFree = e.rfind("FreeLibrary", 0) == 0;
    // Loads and opens belong to the attach step, frees to the detach step.
    if (isFree != (after.find("detach") != std::string::npos)) continue;
    EXPECT_TRUE(i > from && i < to) << e << " outside " << after << " .. " << before;
  }
}

HMODULE Load(const DriverFolder& folder) { return LoadLibraryW(folder.Path("VLMDRVXU.DLL").c_str()); }

TEST(UiLibraryModule, AttachAndDetachRunEveryStepInOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
  } cases[] = {
      {"complete driver folder",
       {"VLMDRVXU.DLL", "VLMDRVXR.DLL", "VLMDRVXS.DLL", "VLMDRVXO.DLL", "VLMDRVXD.DLL", "VLMDRVXD.VPD",
        "VLMDRVX_.VPD"}},
      {"folder without any other file", {"VLMDRVXU.DLL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverFolder folder;
    for (const char* file : c.files) folder.Add(file);
    VlmTraceStart();
    HMODULE lib = Load(folder);
    ASSERT_NE(lib, nullptr) << "attach must report success";
    EXPECT_TRUE(FreeLibrary(lib));
    VlmTraceStop();
    std::vector<std::string> events = RecordedEvents();

    std::vector<std::string> expected = kAttachSteps;
    expected.insert(expected.end(), kDetachSteps.begin(), kDetachSteps.end());
    EXPECT_EQ(StepMarkers(events), expected);

    // Where the platform records module loads, frees and file opens, each
    // falls inside its step.
    ExpectWithinStep(events, "VLMDRVXR.DLL", kAttachSteps[1], kAttachSteps[2]);
    ExpectWithinStep(events, "VLMDRVXS.DLL", kAttachSteps[1], kAttachSteps[2]);
    ExpectWithinStep(events, "VLMDRVXO.DLL", kAttachSteps[2], kAttachSteps[3]);
    ExpectWithinStep(events, "VLMDRVXD.VPD", kAttachSteps[6], kAttachSteps[7]);
    ExpectWithinStep(events, "VLMDRVXC.VPD", kAttachSteps[7], kAttachSteps[8]);
    ExpectWithinStep(events, "VLMDRVXD.DLL", kAttachSteps[8], kAttachSteps[9]);
    ExpectWithinStep(events, "VLMDRVX_.VPD", kAttachSteps[10], "");
    ExpectWithinStep(events, "VLMDRVXO.DLL", kDetachSteps[3], kDetachSteps[4]);
    ExpectWithinStep(events, "VLMDRVXR.DLL", kDetachSteps[4], kDetachSteps[5]);
    ExpectWithinStep(events, "VLMDRVXD.DLL", kDetachSteps[10], "");

    for (const char* name : {"VLMDRVXU.DLL", "VLMDRVXR.DLL", "VLMDRVXS.DLL", "VLMDRVXO.DLL", "VLMDRVXD.DLL"})
      EXPECT_FALSE(IsLoaded(folder, name)) << name << " still loaded after the last FreeLibrary";
  }
}

TEST(UiLibraryModule, ExportsReportTheResourceLibraryAndZero) {
  struct Case {
    const char* name;
    bool withResources;
  } cases[] = {{"resource library present", true}, {"resource library missing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverFolder folder({"VLMDRVXU.DLL"});
    if (c.withResources) folder.Add("VLMDRVXR.DLL");
    HMODULE lib = Load(folder);
    ASSERT_NE(lib, nullptr);
    auto getImgResInst = BindExport(lib, vlmdrvxu::kGetImgResInst);
    auto setChildInfo = BindExport(lib, vlmdrvxu::kSetChildInfo);
    ASSERT_NE(getImgResInst, nullptr);
    ASSERT_NE(setChildInfo, nullptr);
    // The resource library is loaded by the first read of its handle.
    EXPECT_EQ(GetModuleHandleW(folder.Path("VLMDRVXR.DLL").c_str()), nullptr);
    const DWORD_PTR shown = getImgResInst();
    HMODULE images = GetModuleHandleW(folder.Path("VLMDRVXR.DLL").c_str());
    EXPECT_EQ(images != nullptr, c.withResources);
    EXPECT_EQ(shown, reinterpret_cast<DWORD_PTR>(images));
    EXPECT_EQ(getImgResInst(), shown);
    EXPECT_EQ(setChildInfo(), 0);
    EXPECT_TRUE(FreeLibrary(lib));
  }
}

TEST(UiLibraryModule, ThreadNotificationsChangeNothing) {
  DriverFolder folder({"VLMDRVXU.DLL", "VLMDRVXR.DLL", "VLMDRVXO.DLL", "VLMDRVXD.DLL"});
  HMODULE lib = Load(folder);
  ASSERT_NE(lib, nullptr);
  auto entry = BindExport(lib, vlmdrvxu::kDllMain);
  auto getImgResInst = BindExport(lib, vlmdrvxu::kGetImgResInst);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(getImgResInst, nullptr);
  DWORD_PTR images = getImgResInst();
  ASSERT_NE(images, 0u);

  VlmTraceStart();
  EXPECT_EQ(entry(lib, DLL_THREAD_ATTACH, nullptr), TRUE);
  EXPECT_EQ(entry(lib, DLL_THREAD_DETACH, nullptr), TRUE);
  VlmTraceStop();
  EXPECT_EQ(VlmTraceCount(), 0u);
  EXPECT_EQ(getImgResInst(), images);
  for (const char* name : {"VLMDRVXR.DLL", "VLMDRVXD.DLL"}) EXPECT_TRUE(IsLoaded(folder, name)) << name;
  // The device-API library waits for the first device call.
  EXPECT_FALSE(IsLoaded(folder, "VLMDRVXO.DLL"));
  EXPECT_TRUE(FreeLibrary(lib));
}

TEST(UiLibraryModule, LoadsAgainAfterBeingFreed) {
  DriverFolder folder({"VLMDRVXU.DLL", "VLMDRVXR.DLL", "VLMDRVXS.DLL", "VLMDRVXO.DLL", "VLMDRVXD.DLL"});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    VlmTraceStart();
    HMODULE lib = Load(folder);
    ASSERT_NE(lib, nullptr);
    auto getImgResInst = BindExport(lib, vlmdrvxu::kGetImgResInst);
    ASSERT_NE(getImgResInst, nullptr);
    EXPECT_NE(getImgResInst(), 0u);
    EXPECT_TRUE(FreeLibrary(lib));
    VlmTraceStop();
    EXPECT_EQ(StepMarkers(RecordedEvents()).size(), kAttachSteps.size() + kDetachSteps.size());
    for (const char* name : {"VLMDRVXR.DLL", "VLMDRVXS.DLL", "VLMDRVXO.DLL", "VLMDRVXD.DLL"})
      EXPECT_FALSE(IsLoaded(folder, name)) << name;
  }
}

}  // namespace
