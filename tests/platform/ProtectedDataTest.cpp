/*
 * Checks that data sealed by CryptProtectData opens again with the same key and entropy, and fails
 * to open otherwise. Two helpers wrap the calls: one seals a vector, the other opens it and checks
 * the outputs on failure. The key lives in a file in the home folder, so tests change that file's
 * mode or point VORBEL_HOME elsewhere to see opening refused.
 */
#include "platform/system/ProtectedData.h"

#include "platform/base/HResult.h"
#include "platform/system/LocalMemory.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFlags = CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE;  // what the system passes

std::vector<BYTE> Protect(const std::vector<BYTE>& plain, DATA_BLOB* entropy = nullptr) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), const_cast<BYTE*>(plain.data())}, out{};
  // EXPECT is used because an ASSERT can't return from a function that yields a value.
  EXPECT_TRUE(CryptProtectData(&in, nullptr, entropy, nullptr, nullptr, kFlags, &out));
  // The output block belongs to the caller, so it is copied before LocalFree releases it.
  std::vector<BYTE> sealed(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return sealed;
}

bool Unprotect(std::vector<BYTE> sealed, std::vector<BYTE>& plain, DATA_BLOB* entropy = nullptr) {
  // The output starts with a size of 1 and a bogus pointer, so a failure must clear both to pass.
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()}, out{1, reinterpret_cast<BYTE*>(1)};
  BOOL ok = CryptUnprotectData(&in, nullptr, entropy, nullptr, nullptr, kFlags, &out);
  if (!ok) {
    EXPECT_EQ(out.pbData, nullptr);
    EXPECT_EQ(out.cbData, 0u);
    return false;
  }
  plain.assign(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return true;
}

TEST(ProtectedDataTest, RoundTripsTextWithItsZero) {
  const std::u16string password = u"s3cr\u00E9t";
  const BYTE* raw = reinterpret_cast<const BYTE*>(password.c_str());
  std::vector<BYTE> plain(raw, raw + (password.size() + 1) * 2);
  std::vector<BYTE> sealed = Protect(plain);
  // Sealing adds 32 bytes: the text is 6 units plus its zero, 14 bytes, so 46 come out.
  EXPECT_EQ(sealed.size(), plain.size() + 32);
  EXPECT_EQ(std::search(sealed.begin(), sealed.end(), plain.begin(), plain.end()), sealed.end());
  EXPECT_NE(Protect(plain), sealed);  // a fresh nonce every time
  std::vector<BYTE> back;
  ASSERT_TRUE(Unprotect(sealed, back));
  EXPECT_EQ(back, plain);

  std::vector<BYTE> empty;
  // Empty input is valid and still yields a sealed block that opens to nothing.
  ASSERT_TRUE(Unprotect(Protect({}), empty));
  EXPECT_TRUE(empty.empty());
}

TEST(ProtectedDataTest, KeyFileIsPrivateAndStable) {
  std::vector<BYTE> sealed = Protect({1, 2, 3});
  struct stat st;
  // The file exists by now because the Protect call above needed a key.
  auto key = vorbel::test::HomeDir() / "protect.key";
  ASSERT_EQ(::stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  std::vector<BYTE> back;
  EXPECT_TRUE(Unprotect(sealed, back));  // the second use reads the same key

  ASSERT_EQ(::chmod(key.c_str(), 0644), 0);  // open to others: refused, not trusted
  EXPECT_FALSE(Unprotect(sealed, back));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(ProtectedDataTest, RejectsEveryChangedByte) {
  std::vector<BYTE> sealed = Protect({'p', 0, 'w', 0, 0, 0});
  for (size_t i = 0; i < sealed.size(); ++i) {
    std::vector<BYTE> changed = sealed;
    // Flipping one bit at each of the 38 positions (6 bytes of data plus 32) shows that no part of
    // the block goes unchecked.
    changed[i] ^= 0x01;
    std::vector<BYTE> back;
    EXPECT_FALSE(Unprotect(changed, back)) << "byte " << i;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  std::vector<BYTE> back;
  // Input that is cut short, empty or never sealed must fail as well.
  EXPECT_FALSE(Unprotect(std::vector<BYTE>(sealed.begin(), sealed.end() - 1), back));
  EXPECT_FALSE(Unprotect({}, back));
  EXPECT_FALSE(Unprotect(std::vector<BYTE>(100, 0x41), back));
}

TEST(ProtectedDataTest, RejectsDataOfAnotherUserOrEntropy) {
  BYTE salt[] = {9, 9};
  DATA_BLOB entropy{sizeof(salt), salt};
  std::vector<BYTE> sealed = Protect({7, 7, 7}, &entropy);
  std::vector<BYTE> back;
  // Entropy isn't stored in a readable way: leaving it out makes opening fail, and giving the same
  // bytes again makes it work.
  EXPECT_FALSE(Unprotect(sealed, back));
  ASSERT_TRUE(Unprotect(sealed, back, &entropy));
  EXPECT_EQ(back, (std::vector<BYTE>{7, 7, 7}));

  // Another user's home has another key.
  auto other = vorbel::test::TestRoot() / "other-user";
  std::filesystem::create_directories(other);
  ::setenv("VORBEL_HOME", other.c_str(), 1);
  // EXPECT lets the test go on after a failure, so the home variable is put back below.
  EXPECT_FALSE(Unprotect(sealed, back, &entropy));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  ::setenv("VORBEL_HOME", vorbel::test::HomeDir().c_str(), 1);
}

}  // namespace
