#include "testsupport/resource_lifetime.h"

#include <map>
#include <set>

namespace vlmtest {

namespace {

constexpr uint16_t kFontName = 0xA8;
constexpr uint16_t kStreamName = 0x8B;
constexpr int kMaxStreamDepth = 8;  // streams that call streams; a loop is a fault

using Streams = std::map<std::string, std::vector<uint8_t>>;

std::string Name(const pxl::Op& op) {
  const char* n = pxl::OperatorName(op.opcode);
  return n ? n : "";
}

std::string Text(const pxl::Op& op, uint16_t id) {
  const pxl::Attribute* a = op.Find(id);
  return a ? a->value.Text() : std::string();
}

// A stream's operators, after its ") HP-PCL XL;..." header line.
bool StreamOps(const std::vector<uint8_t>& bytes, std::vector<pxl::Op>* ops) {
  size_t start = 0;
  while (start < bytes.size() && bytes[start] != '\n') ++start;
  if (start == bytes.size()) return false;
  ++start;
  size_t consumed = 0, ignored = 0;
  std::string error;
  return pxl::ParseOps(bytes.data() + start, bytes.size() - start, ops, &consumed, &ignored, &error);
}

// The streams the operators define, with their bytes.
Streams DefinedStreams(const std::vector<pxl::Op>& ops) {
  Streams streams;
  std::string open;
  for (const pxl::Op& op : ops) {
    const std::string name = Name(op);
    if (name == "BeginStream") open = Text(op, kStreamName), streams[open].clear();
    if (name == "ReadStream" && !open.empty())
      streams[open].insert(streams[open].end(), op.data.begin(), op.data.end());
    if (name == "EndStream") open.clear();
  }
  return streams;
}

// The names the font headers of the operators define.
void DownloadedNames(const std::vector<pxl::Op>& ops, std::set<std::string>* names) {
  for (const pxl::Op& op : ops)
    if (Name(op) == "BeginFontHeader") names->insert(Text(op, kFontName));
}

struct Player {
  std::set<std::string> downloads;  // every downloaded font name of the job: other names are the printer's own
  Streams streams;                  // user streams defined now
  std::set<std::string> fonts;      // fonts the printer holds now
  std::string building;             // a stream being defined
  bool inPage = false;
  int sheet = 0;
  ResourceUse use;

  void Fault(const std::string& what) { use.faults.push_back("sheet " + std::to_string(sheet) + ": " + what); }

  void Play(const std::vector<pxl::Op>& ops, int depth) {
    for (const pxl::Op& op : ops) {
      const std::string name = Name(op);
      // A stream's body is not executed where it is defined.
      if (!building.empty()) {
        if (name == "ReadStream") streams[building].insert(streams[building].end(), op.data.begin(), op.data.end());
        if (name == "EndStream") building.clear();
        continue;
      }
      const std::string font = Text(op, kFontName), stream = Text(op, kStreamName);
      if (name == "BeginPage" && depth == 0) {
        ++sheet;
        inPage = true;
      } else if (name == "EndPage" && depth == 0) {
        inPage = false;
      } else if (name == "BeginStream") {
        building = stream;
        streams[building].clear();
      } else if (name == "BeginFontHeader") {
        ++use.fontsDefined;
        if (!fonts.insert(font).second) Fault("font \"" + font + "\" defined again while it is defined");
      } else if (name == "BeginChar") {
        if (!fonts.count(font)) Fault("characters for \"" + font + "\", which is not defined");
      } else if (name == "SetFont") {
        if (downloads.count(font) && !fonts.count(font)) Fault("selects \"" + font + "\", which is not defined");
      } else if (name == "RemoveFont") {
        if (!fonts.erase(font)) Fault("removes \"" + font + "\", which is not defined");
      } else if (name == "RemoveStream") {
        if (!inPage) Fault("removes stream \"" + stream + "\" between pages");
        if (!streams.erase(stream)) Fault("removes stream \"" + stream + "\", which is not defined");
      } else if (name == "ExecStream") {
        std::vector<pxl::Op> inner;
        auto it = streams.find(stream);
        if (it == streams.end()) {
          Fault("executes stream \"" + stream + "\", which is not defined");
        } else if (depth >= kMaxStreamDepth || !StreamOps(it->second, &inner)) {
          Fault("stream \"" + stream + "\" cannot be read or calls itself");
        } else {
          Play(inner, depth + 1);
        }
      }
    }
  }
};

}  // namespace

ResourceUse PlayResources(const pxl::Job& job) {
  Player player;
  DownloadedNames(job.ops, &player.downloads);
  for (const auto& [name, bytes] : DefinedStreams(job.ops)) {
    std::vector<pxl::Op> inner;
    if (StreamOps(bytes, &inner)) DownloadedNames(inner, &player.downloads);
  }
  player.Play(job.ops, 0);
  return player.use;
}

}  // namespace vlmtest
