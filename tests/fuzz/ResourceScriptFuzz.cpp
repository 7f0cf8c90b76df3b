// The resource compiler (vorbelrc) on a resource script: preprocessing,
// parsing and writing the C++ tables. Its headers and images are looked for
// in the folders of the project's own scripts.
// Input: the script's bytes.
//
// Properties: a bad script ends in a compile error (or another exception,
// which the tool reports the same way), never in a crash or a hang.
// fuzz-source: platform/rc/compiler/CppWriter.cpp platform/rc/compiler/Cursor.cpp
// fuzz-source: platform/rc/compiler/DialogParser.cpp platform/rc/compiler/Expression.cpp
// fuzz-source: platform/rc/compiler/Lexer.cpp platform/rc/compiler/Literals.cpp
// fuzz-source: platform/rc/compiler/MenuParser.cpp platform/rc/compiler/Parser.cpp
// fuzz-source: platform/rc/compiler/Preprocessor.cpp
#include "platform/rc/compiler/CompileError.h"
#include "platform/rc/compiler/CppWriter.h"
#include "platform/rc/compiler/Parser.h"
#include "platform/rc/compiler/Preprocessor.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& IncludeDirs() {
  static const std::vector<std::string> dirs = {
      FUZZ_SOURCE_DIR "/tests/fixtures/platform", FUZZ_SOURCE_DIR "/tests/fixtures/ui",
      FUZZ_SOURCE_DIR "/resources/vorbel", FUZZ_SOURCE_DIR "/resources/include"};
  return dirs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseScratchFolders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (fuzz::UseScratchFolders() / "tmp" / "script.rc").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    vorbelrc::Preprocessor preprocessor(IncludeDirs());
    std::vector<vorbelrc::Token> tokens = preprocessor.Run(path);
    vorbelrc::Script script = vorbelrc::Parse(tokens, path, IncludeDirs());
    std::ostringstream cpp;
    vorbelrc::WriteCpp(script, "script.rc", cpp);
  } catch (const vorbelrc::CompileError&) {
  } catch (const std::exception&) {
  }
  return 0;
}
