#include <vlmplat/trace.h>

#include "base/internal.h"

#include <atomic>
#include <mutex>
#include <string>
#include <deque>

namespace {
std::mutex g_traceLock;
std::atomic<bool> g_tracing{false};
// A deque keeps the texts handed out by VlmTraceEvent in place while events are added.
std::deque<std::string>& Events() {
  static std::deque<std::string> events;
  return events;
}
}  // namespace

void VlmTraceStart() {
  std::lock_guard<std::mutex> guard(g_traceLock);
  Events().clear();
  g_tracing = true;
}

void VlmTraceStop() { g_tracing = false; }

DWORD VlmTraceCount() {
  std::lock_guard<std::mutex> guard(g_traceLock);
  return static_cast<DWORD>(Events().size());
}

const char* VlmTraceEvent(DWORD index) {
  std::lock_guard<std::mutex> guard(g_traceLock);
  if (index >= Events().size()) return nullptr;
  return Events()[index].c_str();
}

void VlmTraceAdd(const char* event) {
  if (!g_tracing || !event) return;
  std::lock_guard<std::mutex> guard(g_traceLock);
  Events().emplace_back(event);
}

namespace vlmplat {

static void Record(const char* what, std::string name, bool ok) {
  if (!g_tracing) return;
  size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  std::string event = std::string(what) + " " + name;
  if (!ok) event += " failed";
  VlmTraceAdd(event.c_str());
}

void VlmTraceCall(const char* what, LPCWSTR path, bool ok) {
  if (!g_tracing) return;
  std::string name;
  for (; path && *path; ++path) name += *path < 0x80 ? static_cast<char>(*path) : '?';
  Record(what, std::move(name), ok);
}

void VlmTraceCall(const char* what, const std::string& hostPath, bool ok) { Record(what, hostPath, ok); }

}  // namespace vlmplat
