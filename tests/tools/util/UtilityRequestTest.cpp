// vbqutil's request and response files: both lie in the temporary folder,
// where the library makes them. A request that names a response anywhere
// else, or lies anywhere else itself, is refused before any work, and every
// file stays as it was.
#include "tests/tools/util/UtilityRun.h"

#include <map>

namespace {

using namespace util_test;
using vorbel::test::DocumentsDir;
using vorbel::test::TempDir;
using vorbel::test::TestRoot;

class UtilityRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetInstallDir(std::filesystem::path(DEVSYNC_LIBRARY_PATH).parent_path());
    library_ = platform::PlatformPath(DEVSYNC_LIBRARY_PATH);
    newFile_ = TempDir() / "New.vbd";
  }

  // The test's files with their bytes (but those of $VORBEL_HOME: the
  // registry and the named objects).
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    const std::filesystem::path home = vorbel::test::HomeDir();
    for (auto it = std::filesystem::recursive_directory_iterator(TestRoot());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      if (it->path() == home) {
        it.disable_recursion_pending();
      } else if (it->is_regular_file()) {
        files[it->path().string()] = Bytes(it->path());
      }
    }
    return files;
  }

  std::u16string library_;
  std::filesystem::path newFile_;
};

TEST_F(UtilityRequestTest, AResponseOutsideTheTemporaryFolderIsRefusedAndNothingIsWritten) {
  std::filesystem::create_directories(TempDir() / "sub");
  Store(DocumentsDir() / "Victim.txt", "keep me");
  Store(TestRoot() / "Victim.txt", "keep me too");
  const std::filesystem::path request = TempDir() / "VBQ0001.tmp";
  const std::u16string temp = platform::PlatformPath(TempDir());
  const struct {
    const char* what;
    std::u16string response;
  } cases[] = {
      {"in the documents folder", platform::PlatformPath(DocumentsDir() / "Victim.txt")},
      {"above the temporary folder", temp + u"\\..\\Victim.txt"},
      {"in a folder of the temporary folder", temp + u"\\sub\\Response.txt"},
      {"the temporary folder itself", temp + u"\\."},
  };
  for (const auto& c : cases) {
    WriteRequest(request, {platform::PlatformPath(newFile_), library_, c.response});
    const auto before = Files();
    EXPECT_EQ(RunUtility(u"createdatabase \"" + platform::PlatformPath(request) + u"\""),
              static_cast<DWORD>(E_ACCESSDENIED))
        << c.what;
    EXPECT_EQ(Files(), before) << c.what << ": a file changed";
    EXPECT_FALSE(std::filesystem::exists(newFile_)) << c.what << ": the work was done";
  }

  // The response in the request's place: the file is made and the answer written.
  WriteRequest(request, {platform::PlatformPath(newFile_), library_, platform::PlatformPath(request)});
  EXPECT_EQ(RunUtility(u"createdatabase \"" + platform::PlatformPath(request) + u"\""), 0u);
  EXPECT_TRUE(std::filesystem::exists(newFile_));
  const std::u16string answer = u"0\r\n\r\n" + platform::PlatformPath(newFile_) + u"\r\n";
  EXPECT_EQ(Bytes(request), std::string(reinterpret_cast<const char*>(answer.data()), answer.size() * 2));
}

TEST_F(UtilityRequestTest, ARequestOutsideTheTemporaryFolderIsRefused) {
  for (const std::filesystem::path& request : {DocumentsDir() / "Request.txt", TempDir() / ".." / "Request.txt"}) {
    WriteRequest(request, {platform::PlatformPath(newFile_), library_, platform::PlatformPath(request)});
    const auto before = Files();
    for (const char16_t* verb : {u"createdatabase", u"checkfilehasmodifications"}) {
      EXPECT_EQ(RunUtility(std::u16string(verb) + u" \"" + platform::PlatformPath(request) + u"\""),
                static_cast<DWORD>(E_ACCESSDENIED))
          << request;
      EXPECT_EQ(Files(), before) << request << ": a file changed";
    }
    EXPECT_FALSE(std::filesystem::exists(newFile_));
  }
}

}  // namespace
