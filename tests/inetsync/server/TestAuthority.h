// TestAuthority: a certificate authority made on the spot for the test
// server's HTTPS, and the server certificates it hands out: a good one for
// "localhost" and 127.0.0.1, and the bad kinds a client must refuse (expired,
// issued for another host, self-signed by an authority nobody trusts).
//
// Everything is written as PEM files into the folder given; the keys are
// P-256 keys, quick to make. Nothing here is fit for anything but tests.
#pragma once

#include <filesystem>
#include <string>

namespace syncserver {

struct CertificateFiles {
  std::string certFile;
  std::string keyFile;
};

class TestAuthority {
 public:
  enum class Kind { Good, Expired, WrongHost, SelfSigned };

  // Makes the authority's key and certificate (ca.pem) in `folder`, which is created.
  explicit TestAuthority(const std::filesystem::path& folder);
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's certificate: what a client must trust.
  const std::string& CaFile() const { return m_caFile; }
  // A server certificate of that kind with its key, as <name>.pem and <name>-key.pem.
  CertificateFiles Issue(Kind kind, const std::string& name) const;

 private:
  std::filesystem::path m_folder;
  std::string m_caFile;
  void* m_key = nullptr;   // EVP_PKEY*
  void* m_cert = nullptr;  // X509*
};

}  // namespace syncserver
