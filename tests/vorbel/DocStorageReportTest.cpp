// The report of a database failure: the missing-component messages and the
// storage facts of the support report.
#include "platform/base/Utf.h"
#include "platform/gui/DialogCodes.h"
#include "tests/vorbel/DocTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vorbel::test;

namespace {

// The Win32 error 126 (0x7E), module not found, wrapped as an HRESULT.
constexpr HRESULT kModuleNotFound = static_cast<HRESULT>(0x8007007E);

class DocStorageReportTest : public DocTest {
 protected:
  void TearDown() override {
    // The variable belongs to the whole process and would carry the card into later tests.
    // Removing it when it was never set does no harm.
    unsetenv("VORBEL_STORAGE_CARDS");
    DocTest::TearDown();
  }
};

TEST_F(DocStorageReportTest, AMissingCompactEngineIsNamedAndNothingElseShown) {
  CNamedStore store(u"mssql");
  // Starts as the opposite of the expected result, so the check passes only if ReportDataError
  // writes to it.
  BOOL handled = TRUE;
  CVorbelDoc::ReportDataError(&store, kModuleNotFound, &handled);
  EXPECT_FALSE(handled);
  ASSERT_EQ(m_answers.CountBoxes(), 1);
  EXPECT_EQ(m_answers.LastBoxText(), std::u16string(Res(IDS_SQLCE_MISSING)));
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(DocStorageReportTest, MissingAdoCeComponentsAreOfferedAndTheFailureCountsAsHandled) {
  CNamedStore store(u"cdb31");
  m_answers.buttons = {IDNO};
  // Again the opposite of what is expected, here TRUE.
  BOOL handled = FALSE;
  CVorbelDoc::ReportDataError(&store, kModuleNotFound, &handled);
  EXPECT_TRUE(handled);
  // Fatal because asked[0] is read next. The boxes come in a fixed order, first the missing
  // components and then the download.
  ASSERT_EQ(m_answers.CountBoxes(), 2);
  EXPECT_EQ(m_answers.asked[0].text, std::u16string(Res(IDS_ADOCE_MISSING)));
  EXPECT_EQ(m_answers.LastBoxText(), std::u16string(Res(IDS_ADOCE_DOWNLOAD)));
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(DocStorageReportTest, OtherFailuresGiveTheSupportReport) {
  CNamedStore store(u"sqlite3");
  // Also covers a caller that passes null because it does not want to know whether the failure was
  // handled.
  CVorbelDoc::ReportDataError(&store, static_cast<HRESULT>(0x802D000E), nullptr);
  EXPECT_EQ(m_answers.CountBoxes(), 0);
  ASSERT_EQ(m_reports.size(), 1u);
  const std::u16string& report = m_reports[0];
  // Position 0 means that the report begins with this text; the checks below only need their text
  // somewhere in it.
  EXPECT_EQ(report.find(u"Please include the following information"), 0u);
  // Ends after "5.2." so that the rest of the version number is left open.
  EXPECT_NE(report.find(u"\r\n\r\nHRESULT: 0x802D000E\r\nWINDOWS\r\n5.2."), std::u16string::npos);
  EXPECT_NE(report.find(u"\r\nsqlite3\r\n"), std::u16string::npos);
  EXPECT_NE(report.find(u"BINARIES\r\n"), std::u16string::npos);
  EXPECT_NE(report.find(u"REGION\r\nSystem: "), std::u16string::npos);
  EXPECT_NE(report.find(u"Main Memory:\r\n\"My Documents\" found: YES\r\nIs writable: YES\r\n"), std::u16string::npos);
  EXPECT_NE(report.find(u"Storage cards:\r\nNone.\r\n"), std::u16string::npos);
}

TEST_F(DocStorageReportTest, AStorageCardIsDescribed) {
  std::filesystem::path card = TempDir() / "card";
  std::filesystem::create_directories(card / "My Documents");
  // Empty, since only the existence of this file is reported.
  WriteBytes(card / "Ignore_my_docs", "");
  // The variable takes the host's form of the path, while the reports are asked for and checked
  // with the platform form in volume.
  setenv("VORBEL_STORAGE_CARDS", card.c_str(), 1);
  std::u16string volume = PlatformPath(card);

  CString report = GetStorageReport(volume.c_str());
  std::u16string text(report);
  EXPECT_EQ(text.find(u"\"My Documents\" found: YES\r\nIs writable: YES\r\n\"Ignore_my_docs\" exists: YES\r\n"), 0u);
  EXPECT_NE(text.find(u"Free Bytes For Caller: "), std::u16string::npos);
  EXPECT_NE(text.find(u"\r\nTotal Bytes: "), std::u16string::npos);

  // Without a store the report still describes the cards but leaves out the BINARIES part, as the
  // last check shows.
  CVorbelDoc::ReportDataError(nullptr, E_FAIL, nullptr);
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_NE(m_reports[0].find(u"Storage cards:\r\n" + volume + u":\r\n\"My Documents\" found: YES"),
            std::u16string::npos);
  EXPECT_EQ(m_reports[0].find(u"BINARIES"), std::u16string::npos);  // no store
}

TEST_F(DocStorageReportTest, AFolderIsWritableWhenATemporaryFileCanBeMadeThere) {
  std::filesystem::path folder = TempDir() / "writable";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(IsFolderWritable(PlatformPath(folder).c_str()));
  EXPECT_TRUE(std::filesystem::is_empty(folder));  // the probe is removed
  EXPECT_FALSE(IsFolderWritable(PlatformPath(TempDir() / "missing").c_str()));

  std::filesystem::path card = TempDir() / "bare";
  std::filesystem::create_directories(card);
  std::u16string text(GetStorageReport(PlatformPath(card).c_str()));
  // Without "My Documents" the "Is writable" line is dropped, so the "Ignore_my_docs" line follows
  // directly.
  EXPECT_EQ(text.find(u"\"My Documents\" found: NO\r\n\"Ignore_my_docs\" exists: NO\r\n"), 0u);
}

}  // namespace

// A store that failed to open knows no path: the report names the file the
// open was for in the host's form, as the person finds it.
TEST_F(DocStorageReportTest, AFailedOpenNamesTheFileInTheHostsForm) {
  const std::filesystem::path host = TempDir() / "Work.vbd";
  const std::u16string file = PlatformPath(host);
  CNamedStore store(u"sqlite3");
  // Makes sure the store cannot supply the path, which leaves the error text and the last argument
  // of ReportDataError as its sources.
  ASSERT_TRUE(store.GetFilePath() == nullptr || *store.GetFilePath() == 0);
  // The error text holds the platform form, for instance \tmp\Work.vbd, which the report has to
  // show as /tmp/Work.vbd.
  store.SetLastErrorText(0, (u"Unable to open the file " + file + u".").c_str());
  CVorbelDoc::ReportDataError(&store, static_cast<HRESULT>(0x802D000E), nullptr, file.c_str());
  ASSERT_EQ(m_reports.size(), 1u);
  const std::u16string shown = platform::Utf8ToUtf16(host.string());
  EXPECT_NE(m_reports[0].find(u"Unable to open the file " + shown + u".\r\n"), std::u16string::npos) << platform::Utf16ToUtf8(m_reports[0]);
  // The form with backslashes must not be left anywhere in the report.
  EXPECT_EQ(m_reports[0].find(file), std::u16string::npos);
}
