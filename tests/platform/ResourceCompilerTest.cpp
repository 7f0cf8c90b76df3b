// The resource tool run as the build runs it, on scripts with faults.
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ToolRun {
  int exit_code = -1;
  std::string messages;
};

ToolRun RunTool(const std::vector<std::string>& args) {
  std::filesystem::path log = vorbel::test::TempDir() / "vorbelrc.log";
  std::vector<std::string> all = {VORBELRC_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ToolRun run;
  int rc = posix_spawn(&pid, VORBELRC_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  run.messages = text.str();
  return run;
}

std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
  std::filesystem::path path = vorbel::test::TempDir() / name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

}  // namespace

TEST(ResourceCompiler, FaultsNameFileAndLine) {
  WriteFile("ids.h", "#define IDS_A 65000\n#define IDS_B 65001\n");
  struct Case {
    const char* script;
    int line;
    const char* message;
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n  1 \"x\"\nEND\nFOO BAR\n", 5, "unknown statement"},
      {"#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_A \"unterminated\nEND\n", 4, "unterminated string"},
      {"STRINGTABLE\nBEGIN\n  IDS_NOPE \"x\"\nEND\n", 3, "'IDS_NOPE' is not defined"},
      {"#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_A \"x\"\n  65000 \"y\"\nEND\n", 5, "already defined at"},
      {"STRINGTABLE\nBEGIN\n  1 \"C:\\dir\"\nEND\n", 3, "unknown escape"},
      {"STRINGTABLE\nBEGIN\n  70000 \"x\"\nEND\n", 3, "out of range"},
      {"#include \"ids.h\"\n\n131 DIALOG 0, 0, 100, 100\n", 3, "DIALOG is not supported yet"},
      {"// header\n#include \"missing.h\"\n", 2, "not found"},
      {"STRINGTABLE\nBEGIN\n  1 \"x\"\n", 1, "without END"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\" \"b\"\nEND\n", 3, "second string"},
      {"#if 1\nSTRINGTABLE { 1 \"a\" }\n", 1, "without #endif"},
      {"STRINGTABLE { 1 \"\xC3\x28\" }\n", 1, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    std::filesystem::path script = WriteFile("bad.rc", c.script);
    std::filesystem::path output = vorbel::test::TempDir() / "bad.rc.cpp";
    ToolRun run = RunTool({"-o", output.string(), script.string()});
    EXPECT_EQ(run.exit_code, 1) << c.script;
    std::string where = script.string() + ":" + std::to_string(c.line) + ": error: ";
    EXPECT_NE(run.messages.find(where), std::string::npos) << c.script << "\n" << run.messages;
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.script << "\n" << run.messages;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.script;
  }
}

TEST(ResourceCompiler, FaultInAnIncludedHeaderNamesTheHeader) {
  std::filesystem::path header = WriteFile("broken.h", "#define IDS_A 1\n#define F(x) x\n");
  std::filesystem::path script = WriteFile("good.rc", "#include \"broken.h\"\n");
  ToolRun run = RunTool({"-o", (vorbel::test::TempDir() / "good.rc.cpp").string(), script.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.messages.find(header.string() + ":2: error: "), std::string::npos) << run.messages;
}

TEST(ResourceCompiler, WritesSourceAndDependencies) {
  WriteFile("ids.h", "#pragma once\n#define IDS_A 65000\n");
  std::filesystem::path script = WriteFile("ok.rc", "#include \"ids.h\"\n#include \"ids.h\"\nSTRINGTABLE { IDS_A \"A\\x00e4\" }\n");
  std::filesystem::path output = vorbel::test::TempDir() / "ok.rc.cpp";
  std::filesystem::path deps = vorbel::test::TempDir() / "ok.rc.d";
  ToolRun run = RunTool({"-o", output.string(), "-d", deps.string(), script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.messages;
  std::stringstream cpp, d;
  cpp << std::ifstream(output).rdbuf();
  d << std::ifstream(deps).rdbuf();
  EXPECT_NE(cpp.str().find("{65000, 2, u\"A\\x00E4\"}"), std::string::npos) << cpp.str();
  EXPECT_NE(d.str().find("ids.h"), std::string::npos) << d.str();
  EXPECT_NE(d.str().find("ok.rc"), std::string::npos) << d.str();
}

TEST(ResourceCompiler, UsageErrorsExitWithTwo) {
  EXPECT_EQ(RunTool({}).exit_code, 2);
  EXPECT_EQ(RunTool({"script.rc"}).exit_code, 2);  // no output named
  EXPECT_EQ(RunTool({"--frobnicate", "-o", "x.cpp", "y.rc"}).exit_code, 2);
}
