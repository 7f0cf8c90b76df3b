// vorbelrc: compiles a resource script into C++ at build time.
//
//   vorbelrc [-I dir]... -o out.cpp [-d out.d] script.rc
//
// Faults in the script are printed as "file:line: error: ..." and end the
// run with exit code 1 (2 for a usage error), leaving no output file behind.
#include "CompileError.h"
#include "CppWriter.h"
#include "Parser.h"
#include "Preprocessor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The calls in main all come before any file is read or written, so exit code 2 means nothing on
// disk was touched.
int Usage(const std::string& problem) {
  std::cerr << "vorbelrc: " << problem << "\n"
            << "usage: vorbelrc [-I dir]... -o out.cpp [-d out.d] script.rc\n";
  return 2;
}

// Writes beside the target and renames, so a failed run never leaves half a file.
bool WriteFileAtomically(const std::string& path, const std::string& content) {
  std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream before the rename, as some systems refuse to rename an
    // open file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    // Tested here because the destructor would drop a write error; on failure the rename is
    // skipped and the target keeps its old content.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> include_dirs;
  std::string output, depfile, script_path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i past the value so that the loop does not read it again as an option; false when the
    // option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "-I") {
      std::string dir;
      if (!value(dir)) return Usage("-I needs a folder");
      include_dirs.push_back(dir);
    } else if (arg.rfind("-I", 0) == 0) {
      // "-Iinc" gives "inc"; a bare "-I" was taken by the branch above.
      include_dirs.push_back(arg.substr(2));
    } else if (arg == "-o") {
      if (!value(output)) return Usage("-o needs a file");
    } else if (arg == "-d") {
      if (!value(depfile)) return Usage("-d needs a file");
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (script_path.empty()) {
      script_path = arg;
    } else {
      return Usage("more than one script given");
    }
  }
  if (script_path.empty()) return Usage("no script given");
  if (output.empty()) return Usage("no output file given (-o)");

  try {
    vorbelrc::Preprocessor preprocessor(include_dirs);
    std::vector<vorbelrc::Token> tokens = preprocessor.Run(script_path);
    vorbelrc::Script script = vorbelrc::Parse(tokens, script_path, include_dirs);
    // The preprocessor's list comes first, which keeps the script in front; names only the parser
    // reports are appended once. With a, b from the first and b, c from the second the result is
    // a, b, c.
    std::vector<std::string> sources = preprocessor.sources();
    for (const std::string& file : script.sources) {
      if (std::find(sources.begin(), sources.end(), file) == sources.end()) sources.push_back(file);
    }
    script.sources = std::move(sources);

    // Built in memory, so an exception from WriteCpp comes before the output is opened.
    std::ostringstream cpp;
    vorbelrc::WriteCpp(script, fs::path(script_path).filename().string(), cpp);
    if (!WriteFileAtomically(output, cpp.str())) {
      std::cerr << "vorbelrc: cannot write " << output << "\n";
      return 1;
    }
    if (!depfile.empty()) {
      std::ostringstream deps;
      vorbelrc::WriteDepfile(output, script.sources, deps);
      if (!WriteFileAtomically(depfile, deps.str())) {
        std::cerr << "vorbelrc: cannot write " << depfile << "\n";
        return 1;
      }
    }
  } catch (const vorbelrc::CompileError& error) {
    std::cerr << error.what() << "\n";
    std::error_code ec;
    // Also takes away the output of an earlier run, so a build cannot go on with a stale result.
    // The error_code form does not throw when there is nothing to remove.
    fs::remove(output, ec);
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "vorbelrc: " << error.what() << "\n";
    std::error_code ec;
    fs::remove(output, ec);
    return 1;
  }
  return 0;
}
