// The compiler's entry points: parse, lay out and write a source (see
// program.h for the stages).
#include "vpdc/vpdc.h"

#include <new>

#include "vpdc/program.h"

namespace vpdc {

bool Compile(const std::string& sourceText, const std::string& sourcePath, std::vector<uint8_t>& out,
             std::string& error, const Options& options) {
  out.clear();
  error.clear();
  try {
    Program program;
    Parse(sourceText, sourcePath, options, program);
    if (program.haveRaw) {
      out = std::move(program.raw);
    } else {
      Layout(program, options);
      Write(program, out);
    }
    return true;
  } catch (const CompileError& e) {
    out.clear();
    error = e.message;
  } catch (const std::bad_alloc&) {
    out.clear();
    error = sourcePath + ": out of memory";
  }
  return false;
}

bool CompileFile(const std::string& sourcePath, std::vector<uint8_t>& out, std::string& error, const Options& options) {
  std::string text;
  std::string readError;
  if (!ReadSource(options, sourcePath, text, readError)) {
    out.clear();
    error = readError.empty() ? "cannot read " + sourcePath : readError;
    return false;
  }
  return Compile(text, sourcePath, out, error, options);
}

bool CompileToFile(const std::string& sourceText, const std::string& outputPath, std::string& error,
                   const Options& options) {
  std::vector<uint8_t> bytes;
  if (!Compile(sourceText, "source.vpds", bytes, error, options)) return false;
  return WriteBinaryFile(outputPath, bytes, error);
}

}  // namespace vpdc
