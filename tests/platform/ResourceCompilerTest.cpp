// The resource tool run as the build runs it, on scripts with faults.
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>


#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Result of one run of the tool. The -1 start value differs from the exit codes the tests expect:
// 0 for success, 1 for a faulty script and 2 for wrong usage.
struct ToolRun {
  int exit_code = -1;
  std::string messages;
};

// Runs the program at VORBELRC_PATH with `args` after its own name, waits for it to end and
// returns its exit code with everything it wrote to stderr. Callers pass the options and paths
// just as a command line would hold them.
ToolRun RunTool(const std::vector<std::string>& args) {
  vorbel::test::ProcessSpec spec;
  spec.argv = {VORBELRC_PATH};
  spec.argv.insert(spec.argv.end(), args.begin(), args.end());
  spec.stdoutFile.clear();
  spec.stderrFile = vorbel::test::TempDir() / "vorbelrc.log";
  ToolRun run;
  // The wait has to come before the log is opened, since a tool still running could leave the
  // messages incomplete.
  run.exit_code = vorbel::test::WaitProcess(vorbel::test::StartProcess(spec));
  std::ifstream in(spec.stderrFile);
  std::stringstream text;
  text << in.rdbuf();
  run.messages = text.str();
  return run;
}

// Writes `content` under the test's temporary folder, replacing an earlier file of that name, and
// returns the full path. The stream is a temporary, so it is flushed and closed at the end of its
// statement, before a tool run can read the file. Binary mode keeps bytes such as \xC3\x28 and the
// \n line ends as given. Folders within `name` must already exist, because a file stream does not
// create them.
std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
  std::filesystem::path path = vorbel::test::TempDir() / name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

}  // namespace

// Runs one faulty script per row and looks for three things: exit code 1, a message with the
// script's path and line, and no output file.
TEST(ResourceCompiler, FaultsNameFileAndLine) {
  // The scripts name this header without a folder and the tool gets no -I option, so it has to be
  // found beside the script. IDS_A is 65000, which lets one row define the same string once by
  // name and once by number.
  WriteFile("ids.h", "#define IDS_A 65000\n#define IDS_B 65001\n");
  struct Case {
    const char* script;
    // Counted from 1. In the first row FOO BAR follows four lines, so 5 is expected. A block that
    // lacks its END or #endif is reported where it was opened, not at the end of the script, and a
    // duplicate is reported at the second definition.
    int line;
    // A fragment is enough, as the full message may hold more, such as the place of the first
    // definition after "already defined at".
    const char* message;
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n  1 \"x\"\nEND\nFOO BAR\n", 5, "unknown statement"},
      {"#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_A \"unterminated\nEND\n", 4, "unterminated string"},
      {"STRINGTABLE\nBEGIN\n  IDS_NOPE \"x\"\nEND\n", 3, "'IDS_NOPE' is not defined"},
      {"#include \"ids.h\"\nSTRINGTABLE\nBEGIN\n  IDS_A \"x\"\n  65000 \"y\"\nEND\n", 5, "already defined at"},
      {"STRINGTABLE\nBEGIN\n  1 \"C:\\dir\"\nEND\n", 3, "unknown escape"},
      {"STRINGTABLE\nBEGIN\n  70000 \"x\"\nEND\n", 3, "out of range"},
      {"#include \"ids.h\"\n\n131 RCDATA { 1 }\n", 3, "RCDATA is not supported"},
      {"// header\n#include \"missing.h\"\n", 2, "not found"},
      {"STRINGTABLE\nBEGIN\n  1 \"x\"\n", 1, "without END"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\" \"b\"\nEND\n", 3, "second string"},
      {"X CEUX { 1 }\n\nX CEUX { 2 }\n", 3, "already defined at"},
      {"X CEUX { 1, \"text\" }\n", 1, "expected a 16-bit word"},
      {"X CEUX { 70000 }\n", 1, "out of range"},
      {"X CEUX { 1\n", 1, "without END"},
      {"#if 1\nSTRINGTABLE { 1 \"a\" }\n", 1, "without #endif"},
      {"STRINGTABLE { 1 \"\xC3\x28\" }\n", 1, "invalid UTF-8"},
  };
  for (const Case& c : cases) {
    std::filesystem::path script = WriteFile("bad.rc", c.script);
    // All rows share this output name, so a file left behind by one row would also fail the rows
    // after it.
    std::filesystem::path output = vorbel::test::TempDir() / "bad.rc.cpp";
    ToolRun run = RunTool({"-o", output.string(), script.string()});
    EXPECT_EQ(run.exit_code, 1) << c.script;
    std::string where = script.string() + ":" + std::to_string(c.line) + ": error: ";
    EXPECT_NE(run.messages.find(where), std::string::npos) << c.script << "\n" << run.messages;
    EXPECT_NE(run.messages.find(c.message), std::string::npos) << c.script << "\n" << run.messages;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.script;
  }
}

// A fault inside an included header must be reported against the header's path. The second line of
// broken.h, a macro with parameters, is the faulty one, while the script has a single line, so
// ":2:" cannot refer to the script.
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
  // On failure the test stops here and shows the tool's messages, because the files read below may
  // not exist.
  ASSERT_EQ(run.exit_code, 0) << run.messages;
  std::stringstream cpp, d;
  cpp << std::ifstream(output).rdbuf();
  d << std::ifstream(deps).rdbuf();
  // The row holds id, length in UTF-16 units and text. IDS_A has become 65000, and the script's
  // \x00e4 counts as one unit, so "A" plus that character gives 2. The escape comes out with
  // upper-case digits.
  EXPECT_NE(cpp.str().find("{65000, 2, u\"A\\x00E4\"}"), std::string::npos) << cpp.str();
  EXPECT_NE(d.str().find("ids.h"), std::string::npos) << d.str();
  EXPECT_NE(d.str().find("ok.rc"), std::string::npos) << d.str();
}

// Wrong usage gives 2, which lets a caller tell it from a faulty script, which gives 1.
TEST(ResourceCompiler, UsageErrorsExitWithTwo) {
  EXPECT_EQ(RunTool({}).exit_code, 2);
  EXPECT_EQ(RunTool({"script.rc"}).exit_code, 2);  // no output named
  // An output and a script are both named here, so the unknown option is what makes the command
  // line wrong.
  EXPECT_EQ(RunTool({"--frobnicate", "-o", "x.cpp", "y.rc"}).exit_code, 2);
}

// Does for dialogs, menus, accelerators, images, toolbars and DLGINIT what FaultsNameFileAndLine
// does for strings and raw data, with the same checks on each row.
TEST(ResourceCompiler, TemplateFaultsNameFileAndLine) {
  // The file exists, so the rows that name it get past the "not found" fault and fail on its
  // content.
  WriteFile("not_an_image.txt", "just some text, long enough to be read as a header");
  const std::string dialog = "1 DIALOG 0, 0, 10, 10\nBEGIN\n";
  struct Case {
    std::string script;
    int line;
    const char* message;
  } cases[] = {
      {"131 DIALOG 0, 0, 100, 100\n", 1, "expected BEGIN or '{'"},
      {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", 2, "expected ',' after the dialog's width"},
      {"1 DIALOG 0, 0, 10, 10\nFONT 8\nBEGIN\nEND\n", 3, "expected ',' after the font size"},
      {"1 DIALOG 0, 0, 10, 10\nSTYLE WS_NOPE\nBEGIN\nEND\n", 2, "'WS_NOPE' is not defined"},
      {"IDD_NOPE DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", 1, "'IDD_NOPE' is not defined"},
      {"0 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", 1, "resource id 0 is out of range"},
      {dialog + "  LTEXT \"a\" 1, 0, 0, 1, 1\nEND\n", 3, "expected ',' after the control text"},
      {dialog + "  FOO \"a\", 1, 0, 0, 1, 1\nEND\n", 3, "expected a control"},
      {dialog + "  LTEXT \"a\", 1, 40000, 0, 1, 1\nEND\n", 3, "out of range"},
      {dialog + "  CONTROL \"a\", 1, 5, 0, 0, 0, 1, 1\nEND\n", 3, "expected the control class"},
      {dialog + "  LTEXT \"a\", 1, 0, 0, 1, 1, 0, 0, 5\nEND\n", 3, "only allowed in DIALOGEX"},
      {dialog + "  LTEXT \"a\", 1, 0, 0, 1, 1, SS_NOPE\nEND\n", 3, "'SS_NOPE' is not defined"},
      {dialog + "  LTEXT \"a\", 1, 0, 0, 1, 1\n", 1, "DIALOG without END"},
      {dialog + "END\n\n1 DIALOGEX 0, 0, 5, 5\n{\n}\n", 5, "dialog id 1 is already defined at"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\" 5\nEND\n", 3, "expected ',' after the menu item text"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\", 5, CHEKED\nEND\n", 3, "expected a menu option"},
      {"1 MENU\nBEGIN\n  POPUP \"x\"\n  BEGIN\n", 3, "POPUP without END"},
      {"1 MENU\nBEGIN\n  ITEM \"x\"\nEND\n", 3, "expected MENUITEM or POPUP"},
      {"1 MENU { }\n1 MENUEX { }\n", 2, "menu id 1 is already defined at"},
      {"1 ACCELERATORS\nBEGIN\n  \"^Z\", 5, VIRTKEY\nEND\n", 3, "cannot be VIRTKEY"},
      {"1 ACCELERATORS\nBEGIN\n  \"ab\", 5\nEND\n", 3, "one character"},
      {"1 ACCELERATORS\nBEGIN\n  \"a\", 5, SHIFT\nEND\n", 3, "need VIRTKEY"},
      {"\n1 BITMAP \"missing.bmp\"\n", 2, "image file 'missing.bmp' not found"},
      {"1 BITMAP \"not_an_image.txt\"\n", 1, "is not a bitmap file"},
      {"1 ICON \"not_an_image.txt\"\n", 1, "is not an icon file"},
      {"1 TOOLBAR 16, 15\nBEGIN\n  BUTTON 5\n  SPACE\nEND\n", 4, "expected BUTTON or SEPARATOR"},
      {"1 DLGINIT\nBEGIN\n  5, \"a\"\nEND\n", 1, "DLGINIT 1 has no dialog 1"},
      {dialog + "  LTEXT \"a\", 5, 0, 0, 1, 1\nEND\n1 DLGINIT\nBEGIN\n  5, \"a\"\nEND\n", 7,
       "control 5 of dialog 1 is not a combo box or list box"},
      {dialog + "  COMBOBOX 5, 0, 0, 1, 1\nEND\n1 DLGINIT\nBEGIN\n  6, \"a\"\nEND\n", 7, "dialog 1 has no control 6"},
      {dialog + "  COMBOBOX 5, 0, 0, 1, 1\nEND\n1 DLGINIT\nBEGIN\n  5, 6\nEND\n", 7, "expected a list entry"},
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

// An image named by a script must appear in the dependency file, so that a build can notice when
// the image changes.
TEST(ResourceCompiler, ImageFilesAreDependencies) {
  // WriteFile cannot create the folder, so it has to exist first.
  std::filesystem::create_directories(vorbel::test::TempDir() / "res");
  WriteFile("res/a.bmp", std::string("BM") + std::string(60, '\0'));
  // After C++ unescaping the script holds res\\a.bmp, which its own escape rules turn into
  // res\a.bmp. The tool must still find the file and list it with a forward slash.
  std::filesystem::path script = WriteFile("images.rc", "1 BITMAP \"res\\\\a.bmp\"\n");
  std::filesystem::path output = vorbel::test::TempDir() / "images.rc.cpp";
  std::filesystem::path deps = vorbel::test::TempDir() / "images.rc.d";
  ToolRun run = RunTool({"-o", output.string(), "-d", deps.string(), script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.messages;
  std::stringstream d;
  d << std::ifstream(deps).rdbuf();
  EXPECT_NE(d.str().find("res/a.bmp"), std::string::npos) << d.str();
}

// The icon lies in art while the script, one level up, names it without a folder, so the -I option
// has to lead the tool to it.
TEST(ResourceCompiler, ImagesAreFoundInIncludeFolders) {
  std::filesystem::create_directories(vorbel::test::TempDir() / "art");
  // The length 6 is needed because the data starts with a zero byte, at which a plain C string
  // would end. With 30 more zero bytes the file is 36 bytes long.
  WriteFile("art/b.ico", std::string("\0\0\1\0\1\0", 6) + std::string(30, '\0'));
  std::filesystem::path script = WriteFile("icons.rc", "2 ICON \"b.ico\"\n");
  ToolRun run = RunTool({"-I", (vorbel::test::TempDir() / "art").string(), "-o",
                         (vorbel::test::TempDir() / "icons.rc.cpp").string(), script.string()});
  EXPECT_EQ(run.exit_code, 0) << run.messages;
}
