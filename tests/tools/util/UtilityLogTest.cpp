// vbqutil with its log on: each file verb says which request line it reads
// before it reads it, what it does with the library, and why it stops; the
// utility's log is read back after each run.
#include "platform/base/HResult.h"
#include "tests/support/LogFileLines.h"
#include "tests/tools/util/UtilityRun.h"

namespace {

using namespace util_test;
using vorbel::test::LogHoldsInOrder;
using vorbel::test::TempDir;

// Each test calls Run, which writes a request file, removes the old log, runs the utility on the
// request and hands back the exit code. The test then compares that code and looks in the log for
// a list of texts in the order given. The paths set up in SetUp are shared by the runs of a test,
// so a data file or dataset left by one verb is there for the next one.
class UtilityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default library and the one without the workers are both taken from this folder, so a
    // run differs only in which of them its request names.
    const std::filesystem::path install = std::filesystem::path(DEVSYNC_LIBRARY_PATH).parent_path();
    SetInstallDir(install);
    vorbel::test::SwitchLogOn(u"VBQUtilLogEnabled");
    library_ = platform::PlatformPath(DEVSYNC_LIBRARY_PATH);
    // A library of the install folder without the workers.
    otherLibrary_ = platform::PlatformPath(install / "libVBQNewMenu.so");
    device_ = platform::PlatformPath(TempDir() / "Device.vbd");
    dataset_ = platform::PlatformPath(TempDir() / "changes.csv");
    request_ = TempDir() / "VBQ1.tmp";
    log_ = TempDir() / "VBQUtil.log";
  }

  // Runs the verb on a request of these lines after the first three (data
  // file, library, response), with a fresh log; the exit code.
  DWORD Run(const std::u16string& verb, const std::vector<std::u16string>& more,
            const std::u16string& library = u"") {
    // The utility reads the request by position, so these three lines come first and in this
    // order. The response path is the request file itself.
    std::vector<std::u16string> lines = {device_, library.empty() ? library_ : library,
                                         platform::PlatformPath(request_)};
    lines.insert(lines.end(), more.begin(), more.end());
    // Written anew for each run, because the response of the run before may have replaced the
    // request's text.
    WriteRequest(request_, lines);
    // Without this, lines logged by an earlier run could satisfy the search for the present one.
    std::filesystem::remove(log_);
    return RunUtility(verb + u" \"" + platform::PlatformPath(request_) + u"\"");
  }

  std::u16string library_, otherLibrary_, device_, dataset_;
  std::filesystem::path request_, log_;
};

// The verbs run in a fixed order: the data file is created first, and the dataset is fetched
// before it is applied.
TEST_F(UtilityLogTest, EveryFileVerbLogsTheLinesItReadsAndItsSteps) {
  EXPECT_EQ(Run(u"createdatabase", {}), 0u);
  const std::string created = "Created file: `" + platform::Utf16ToUtf8(device_) + "`";
  EXPECT_TRUE(LogHoldsInOrder(
      log_, {"WinMain('createdatabase ", "Reading VBD name...", "Reading DLL name...", "Reading out name...",
             "All config params are read successfully", "Loading the lib...", "Locating the func...", "Querying...",
             "Result: 0", "Error text: ``", created.c_str(), "WinMain() = 0x00000000",
             " finished =========="}));

  EXPECT_EQ(Run(u"checkfilehasmodifications", {u"0"}), 0u);
  EXPECT_TRUE(LogHoldsInOrder(
      log_, {"Reading VBD name...", "Reading DLL name...", "Reading out name...", "Reading newer than...",
             "All config params are read successfully", "Loading the lib...", "Locating the func...", "Querying...",
             "WinMain() = 0x00000000", " finished =========="}));

  // The lines after the first three are the newer-than stamp 0, the dataset's path and the
  // encoding 1, which the log must show as bIsUTF8: 1.
  EXPECT_EQ(Run(u"getfilemodifications", {u"0", dataset_, u"1"}), 0u);
  EXPECT_TRUE(LogHoldsInOrder(
      log_, {"Reading VBD name...", "Reading DLL name...", "Reading out name...", "Reading newer than...",
             "Reading CSV name...", "Reading requested encoding...", "All config params are read successfully",
             "Encoding ptr is 0x", "Encoding: `1`", "bIsUTF8: 1", "Loading the lib...", "Locating the func...",
             "Querying...", "WinMain() = 0x00000000", " finished =========="}));

  // Without the encoding line the dataset is UTF-16.
  EXPECT_EQ(Run(u"getfilemodifications", {u"0", dataset_}), 0u);
  // A missing encoding line is no error: the log shows a null pointer, yet the run goes on to the
  // query and ends with 0.
  EXPECT_TRUE(LogHoldsInOrder(
      log_, {"Reading CSV name...", "Reading requested encoding...", "Encoding ptr is 0x00000000",
             "Encoding is not specified", "Querying...", "WinMain() = 0x00000000", " finished =========="}));

  // Encoding 0 fits the dataset at this point, since the run just before wrote it again without an
  // encoding line, as UTF-16.
  EXPECT_EQ(Run(u"applyfilemodifications", {u"0", dataset_, u"0"}), 0u);
  EXPECT_TRUE(LogHoldsInOrder(
      log_, {"Reading VBD name...", "Reading DLL name...", "Reading out name...", "Reading last sync stamp...",
             "Reading CSV name...", "Reading file encoding...", "All config params are read successfully",
             "Loading the lib...", "Locating the func...", "Applying...", "WinMain() = 0x00000000",
             " finished =========="}));
}

TEST_F(UtilityLogTest, EachFileVerbSaysWhyItStops) {
  // Reading stops at the first missing line; the dataset file is required.
  EXPECT_EQ(Run(u"applyfilemodifications", {}), static_cast<DWORD>(E_INVALIDARG));
  EXPECT_TRUE(LogHoldsInOrder(log_, {"Reading out name...", "Reading last sync stamp...",
                                     "ERROR: One of the required params is NULL", "WinMain() = 0x80070057",
                                     " finished =========="}));
  EXPECT_EQ(Run(u"getfilemodifications", {u"0"}), static_cast<DWORD>(E_INVALIDARG));
  // Here a missing dataset line is reported only after the encoding was looked for as well, so the
  // encoding messages come before the error. The logged 0x80070057 is E_INVALIDARG, the same value
  // as the exit code.
  EXPECT_TRUE(LogHoldsInOrder(
      log_, {"Reading newer than...", "Reading CSV name...", "Encoding ptr is 0x00000000",
             "Encoding is not specified", "ERROR: One of the required input params is NULL",
             "WinMain() = 0x80070057", " finished =========="}));

  // A library of the install folder without the worker: each verb's own words.
  const struct {
    const char16_t* verb;
    // Enough lines to pass the parameter check; with fewer, a verb could stop before it loads the
    // library.
    std::vector<std::u16string> more;
    // The texts end at "0x", so the test fixes each verb's wording but not the error code.
    const char* error;
  } missing[] = {
      {u"createdatabase", {}, "ERROR: Unable to obtain function address, hr = 0x"},
      {u"checkfilehasmodifications", {u"0"}, "ERROR: Unable to obtain function address, hr = 0x"},
      {u"getfilemodifications", {u"0", dataset_, u"1"}, "ERROR: Unable to obtain a function address, hr = 0x"},
      {u"applyfilemodifications", {u"0", dataset_, u"1"}, "ERROR: Unable to obtain function entry point, hr = 0x"},
  };
  for (const auto& c : missing) {
    const DWORD code = Run(c.verb, c.more, otherLibrary_);
    // The exit code is unsigned; as an HRESULT, a value with the top bit set, such as 0x80070057,
    // is negative and counts as failed.
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(code))) << c.error;
    // Both steps before the error must be logged, which places the failure at the function lookup
    // and not at the loading.
    EXPECT_TRUE(LogHoldsInOrder(log_, {"Loading the lib...", "Locating the func...", c.error, "WinMain() = 0x",
                                       " finished =========="}))
        << c.error;
  }
}

}  // namespace
