// OutputDebugStringW and the record of its texts.
#include <vlmplat/windows.h>
#include <vlmplat/trace.h>

#include <deque>
#include <mutex>
#include <string>

namespace {

std::mutex g_lock;
// A deque keeps the texts handed out by VlmDebugOutput in place while texts are added.
std::deque<std::string>& Texts() {
  static auto* texts = new std::deque<std::string>;
  return *texts;
}

std::string Utf8(LPCWSTR text) {
  if (!text) return {};
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();
  return out;
}

}  // namespace

void OutputDebugStringW(LPCWSTR text) {
  std::string utf8 = Utf8(text);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    Texts().push_back(utf8);
  }
  VlmTraceAdd(("OutputDebugString " + utf8).c_str());
}

DWORD VlmDebugOutputCount() {
  std::lock_guard<std::mutex> guard(g_lock);
  return static_cast<DWORD>(Texts().size());
}

const char* VlmDebugOutput(DWORD index) {
  std::lock_guard<std::mutex> guard(g_lock);
  return index < Texts().size() ? Texts()[index].c_str() : nullptr;
}

void VlmResetDebugOutput() {
  std::lock_guard<std::mutex> guard(g_lock);
  Texts().clear();
}
