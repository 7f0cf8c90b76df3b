/*
 * Checks how a command line becomes parameters and what those parameters ask the application to
 * do. In most cases the line goes to AfxWinInit first, ParseCommandLine then feeds it piece by
 * piece to ParseParam, and the resulting command, file name and splash flag are compared. A
 * recording subclass exposes the single calls, AfxSplitCommandLine is also called directly for its
 * limits, and the last case passes a filled-in info to ProcessShellCommand.
 */
#include "platform/gui/CommandLineInfo.h"
#include "platform/gui/WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the application hands to ParseParam.
class CRecordingInfo : public CCommandLineInfo {
 public:
  struct Param {
    std::u16string text;
    BOOL flag;
    BOOL last;
    bool operator==(const Param&) const = default;
  };
  std::vector<Param> params;
  // Forwards to the base class after recording, because the base turns the parameters into
  // m_nShellCommand and m_strFileName, which the test also checks.
  void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) override {
    params.push_back({pszParam, bFlag, bLast});
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
  }
};

// The quotes keep the space inside the path, the two blanks after it yield no empty parameter, and
// '-' and '/' are stripped and reported as bFlag. Only the third parameter arrives with bLast set.
TEST(CommandLineInfoTest, TheLineIsSplitIntoParametersAndSwitches) {
  CWinApp app(u"Vorbel");
  AfxWinInit(nullptr, nullptr, (LPTSTR)u"\"\\My Documents\\Work.vbd\"  -gototaskid=17 /compltaskid=0", 1);
  CRecordingInfo info;
  app.ParseCommandLine(info);
  std::vector<CRecordingInfo::Param> expected = {
      {u"\\My Documents\\Work.vbd", FALSE, FALSE}, {u"gototaskid=17", TRUE, FALSE}, {u"compltaskid=0", TRUE, TRUE}};
  EXPECT_EQ(expected, info.params);
  EXPECT_EQ(CCommandLineInfo::FileOpen, info.m_nShellCommand);
  EXPECT_EQ(CString(u"\\My Documents\\Work.vbd"), info.m_strFileName);
}

// Without a plain parameter the command stays FileNew. Quotes in the middle of a word are dropped
// but protect the blank between them, so the word stays one parameter.
TEST(CommandLineInfoTest, WhatALineAsksFor) {
  struct Case {
    const char16_t* line;
    int command;
    const char16_t* file;
    BOOL splash;
  } cases[] = {
      {u"", CCommandLineInfo::FileNew, u"", TRUE},
      {u"   ", CCommandLineInfo::FileNew, u"", TRUE},
      {u"Work.vbd", CCommandLineInfo::FileOpen, u"Work.vbd", TRUE},
      {u"a.vbd b.vbd", CCommandLineInfo::FileOpen, u"a.vbd", TRUE},  // the first plain parameter
      {u"-nologo", CCommandLineInfo::FileNew, u"", FALSE},
      {u"/gototaskid=5", CCommandLineInfo::FileNew, u"", TRUE},
      {u"\"two words\"", CCommandLineInfo::FileOpen, u"two words", TRUE},
      {u"pre\"fix mid\"dle", CCommandLineInfo::FileOpen, u"prefix middle", TRUE},
      // A host path starts with the switch character and is a file all the same.
      {u"/home/ann/Work.vbd /gototaskid=5", CCommandLineInfo::FileOpen, u"/home/ann/Work.vbd", TRUE},
      {u"/nologo", CCommandLineInfo::FileNew, u"", FALSE},
  };
  for (const auto& c : cases) {
    CWinApp app(u"Vorbel");
    AfxWinInit(nullptr, nullptr, (LPTSTR)c.line, 1);
    CCommandLineInfo info;
    app.ParseCommandLine(info);
    // Copies the UTF-16 line unit by unit into a narrow string for the failure message, which is
    // enough for these ASCII lines.
    EXPECT_EQ(c.command, info.m_nShellCommand) << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
    EXPECT_EQ(CString(c.file), info.m_strFileName);
    EXPECT_EQ(c.splash, info.m_bShowSplash);
  }
}

// Of the 600 characters 519 are kept and the other 81 are dropped; they don't form a parameter of
// their own, so "b" is still the third. A null line gives no parameters, an empty pair of quotes
// gives one empty parameter.
TEST(CommandLineInfoTest, AParameterIsCutAt519Characters) {
  std::u16string longParam(600, u'x');
  std::u16string line = u"a " + longParam + u" b";
  std::vector<CString> params = AfxSplitCommandLine(line.c_str());
  ASSERT_EQ(3u, params.size());
  EXPECT_EQ(519, params[1].GetLength());
  EXPECT_EQ(CString(u"b"), params[2]);
  EXPECT_TRUE(AfxSplitCommandLine(nullptr).empty());
  EXPECT_TRUE(AfxSplitCommandLine(u"\"\"").size() == 1 && AfxSplitCommandLine(u"\"\"")[0].IsEmpty());
}

TEST(CommandLineInfoTest, ANamedFileIsOpenedAlsoWhenNothingWasToBeDone) {
  for (const char16_t* line : {u"Work.vbd", u"/gototaskid=3 Work.vbd", u"\\My Documents\\Work.vbd /compltaskid=2"}) {
    CWinApp app(u"Vorbel");
    AfxWinInit(nullptr, nullptr, (LPTSTR)line, 1);
    CCommandLineInfo info;
    // Set before parsing, so the case shows that a file name replaces even this preset, while the
    // switch alone further down leaves it.
    info.m_nShellCommand = CCommandLineInfo::FileNothing;
    app.ParseCommandLine(info);
    EXPECT_EQ(CCommandLineInfo::FileOpen, info.m_nShellCommand);
  }
  CWinApp app(u"Vorbel");
  AfxWinInit(nullptr, nullptr, (LPTSTR)u"/gototaskid=3", 1);
  CCommandLineInfo info;
  info.m_nShellCommand = CCommandLineInfo::FileNothing;
  app.ParseCommandLine(info);
  EXPECT_EQ(CCommandLineInfo::FileNothing, info.m_nShellCommand);
}

TEST(CommandLineInfoTest, NothingToDoSucceedsWithoutADocument) {
  CWinApp app(u"Vorbel");
  CCommandLineInfo info;
  info.m_nShellCommand = CCommandLineInfo::FileNothing;
  EXPECT_TRUE(app.ProcessShellCommand(info));
  info.m_nShellCommand = CCommandLineInfo::FileOpen;
  info.m_strFileName = u"\\nowhere\\none.vbd";
  EXPECT_FALSE(app.ProcessShellCommand(info));  // no template opens it
}

}  // namespace
