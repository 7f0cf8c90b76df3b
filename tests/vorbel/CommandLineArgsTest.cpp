// The program's own reading of a command line: the file to open, the
// key=value switches and the two task switches taken from them.
#include "platform/system/Path.h"
#include "vorbel/CommandLineArgs.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
  const char16_t* line;
  const char16_t* file;  // what the command-line object was told to open
  LONG gotoTask;
  LONG completeTask;
};

}  // namespace

TEST(CommandLineArgs, SwitchesAndFileTable) {
  const CommandLineCase cases[] = {
      {u"", u"", 0, 0},
      {u"\\Documents\\Work.vbd", u"\\Documents\\Work.vbd", 0, 0},
      {u"\\My Documents\\Work.vbd", u"\\My", 0, 0},  // blanks separate parameters unless quoted
      {u"\"\\My Documents\\My Work.vbd\" /gototaskid=17 -compltaskid=0", u"\\My Documents\\My Work.vbd", 17, 0},
      {u"Work.vbd -compltaskid=9", u"Work.vbd", 0, 9},
      {u"Work.vbd /GotoTaskID=5 /COMPLTASKID=6", u"Work.vbd", 5, 6},  // keys without regard to case
      {u"Work.vbd /gototaskid /compltaskid", u"Work.vbd", 0, 0},      // no '=': no value, ignored
      {u"Work.vbd /gototaskid= /compltaskid=x", u"Work.vbd", 0, 0},   // empty or no digits read as 0
      {u"Work.vbd /gototaskid=  -12abc", u"Work.vbd", 0, 0},          // the blank ends the parameter
      {u"Work.vbd \"/gototaskid=  -12abc\"", u"Work.vbd", -12, 0},     // quoted: blanks, sign, digits
      {u"Work.vbd /gototaskid=99999999999", u"Work.vbd", 2147483647, 0},
      {u"Work.vbd /gototaskid=a=b /x=1", u"Work.vbd", 0, 0},          // split at the first '='
      {u"/gototaskid=3 Work.vbd Other.vbd", u"Work.vbd", 3, 0},       // the first plain parameter is the file
  };
  for (const CommandLineCase& c : cases) {
    CCommandLineInfo info;
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
    CommandLineArgMap map;
    ParseCommandLineArgs(c.line, info, &map);
    EXPECT_EQ(std::u16string(info.m_strFileName.GetString()), c.file);
    EXPECT_GE(map.bucket_count(), map.empty() ? 0u : kCommandLineMapBuckets);
    CMDLINE_TASK_IDS ids;
    ReadTaskIdSwitches(&map, ids);
    EXPECT_EQ(ids.nGotoTaskID, c.gotoTask);
    EXPECT_EQ(ids.nCompleteTaskID, c.completeTask);
    EXPECT_TRUE(map.empty());
  }
}

TEST(CommandLineArgs, PairsKeepTheirSpellingAndValues) {
  CCommandLineInfo info;
  CommandLineArgMap map;
  ParseCommandLineArgs(u"-Mode=a=b /flag plain", info, &map);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at(u"Mode"), std::optional<std::u16string>(u"a=b"));
  EXPECT_FALSE(map.at(u"flag").has_value());
  EXPECT_FALSE(map.at(u"plain").has_value());
  // A plain parameter is what the framework opens; the default command becomes "open".
  EXPECT_EQ(info.m_strFileName, u"plain");
  EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
}

TEST(CommandLineArgs, WithoutAMapOnlyTheFrameworkHearsOfTheLine) {
  CCommandLineInfo info;
  info.m_nShellCommand = CCommandLineInfo::FileNothing;
  ParseCommandLineArgs(u"/nologo Work.vbd", info, nullptr);
  EXPECT_FALSE(info.m_bShowSplash);
  EXPECT_EQ(info.m_strFileName, u"Work.vbd");
  // A named file is to be opened also when nothing was to be done.
  EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
  CCommandLineInfo none;
  none.m_nShellCommand = CCommandLineInfo::FileNothing;
  ParseCommandLineArgs(u"/gototaskid=3", none, nullptr);
  EXPECT_EQ(none.m_nShellCommand, CCommandLineInfo::FileNothing);
}

TEST(CommandLineArgs, AHostPathIsAFileAndTheHandOverMakesItAbsolute) {
  CCommandLineInfo info;
  info.m_nShellCommand = CCommandLineInfo::FileNothing;
  CommandLineArgMap map(kCommandLineMapBuckets);
  ParseCommandLineArgs(u"/home/ann/Work.vbd /compltaskid=5", info, &map);
  EXPECT_EQ(info.m_strFileName, u"/home/ann/Work.vbd");
  CMDLINE_TASK_IDS ids;
  ReadTaskIdSwitches(&map, ids);
  EXPECT_EQ(ids.nCompleteTaskID, 5);

  const std::u16string here = platform::PlatformPath(std::filesystem::current_path());
  EXPECT_EQ(AbsoluteCommandLine(u"Work.vbd /gototaskid=2"), CString((here + u"\\Work.vbd /gototaskid=2").c_str()));
  EXPECT_EQ(AbsoluteCommandLine(u"\"My Lists/Home.vbd\""),
            CString((u"\"" + here + u"\\My Lists\\Home.vbd\"").c_str()));
  EXPECT_EQ(AbsoluteCommandLine(u"/compltaskid=9"), CString(u"/compltaskid=9"));
}

TEST(CommandLineArgs, TheProgramsOwnLineWithoutSwitchesGivesNoTasks) {
  CMDLINE_TASK_IDS ids{4, 5};
  GetCommandLineTaskIds(ids);  // the test binary's line carries no task switches
  EXPECT_EQ(ids.nGotoTaskID, 0);
  EXPECT_EQ(ids.nCompleteTaskID, 0);
}
