// A COM library for the registration tests: DllRegisterServer leaves a mark
// file in $TMPDIR and succeeds; DllUnregisterServer fails with E_FAIL.
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) int DllRegisterServer() {
  const char* folder = std::getenv("TMPDIR");
  std::ofstream(std::string(folder != nullptr ? folder : "/tmp") + "/com_server_registered") << "1";
  return 0;
}

extern "C" __attribute__((visibility("default"))) int DllUnregisterServer() {
  return static_cast<int>(0x80004005u);
}
