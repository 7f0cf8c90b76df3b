/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and writes them as PEM files. The
 * constructor creates the authority's self-signed certificate and keeps it with its key in memory,
 * because Issue signs with them later. Both go through MakeCertificate, which sets the names,
 * dates and extensions and signs last. Failures caught by Check surface as std::runtime_error.
 */
#include "tests/inetsync/server/TestAuthority.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace syncserver {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Check(key != nullptr, "cannot make a key");
  return key;
}

// The context gives OpenSSL the issuer and the subject, from which values such as "hash" and
// "keyid:always" are worked out. X509_add_ext stores a copy, so the extension made here is freed
// afterwards.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr && X509_add_ext(cert, extension, -1) == 1, "cannot add an extension");
  X509_EXTENSION_free(extension);
}

// A certificate for `subjectKey`, valid from `from` to `to` seconds from now,
// signed by the issuer (itself when `issuer` is null).
CertPtr MakeCertificate(EVP_PKEY* subjectKey, const char* commonName, long from, long to, X509* issuer,
                        EVP_PKEY* issuerKey, bool authority, const char* altNames) {
  // Shared by all authorities in the process, so certificates of one run get different serial
  // numbers, starting at 2.
  static long serial = 1;
  CertPtr cert(X509_new(), X509_free);
  Check(cert != nullptr, "cannot make a certificate");
  X509* x = cert.get();
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial);
  X509_gmtime_adj(X509_getm_notBefore(x), from);
  X509_gmtime_adj(X509_getm_notAfter(x), to);
  X509_set_pubkey(x, subjectKey);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quendrix tests"), -1,
                             -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                             0);
  X509* signer = issuer != nullptr ? issuer : x;
  // The subject must be filled in before this, since a self-signed certificate copies its own
  // subject as the issuer.
  X509_set_issuer_name(x, X509_get_subject_name(signer));
  // A hash of the certificate's public key, so the key has to be set by now. The authority needs
  // this identifier too, as the next extension takes it from the issuer.
  AddExtension(x, signer, NID_subject_key_identifier, "hash");
  if (issuer != nullptr) AddExtension(x, signer, NID_authority_key_identifier, "keyid:always");
  if (authority) {
    AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(x, signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
    // altNames is read only here, so it may be null for an authority but not for a server
    // certificate.
    AddExtension(x, signer, NID_subject_alt_name, altNames);
  }
  // The signature covers all that was set above, so nothing may change after it. Without an issuer
  // key the certificate's own key signs.
  Check(X509_sign(x, issuerKey != nullptr ? issuerKey : subjectKey, EVP_sha256()) > 0, "cannot sign");
  return cert;
}

// Writes the certificate if there is one and the key otherwise, so a call passes one of them and
// null for the other. The key is written without a passphrase, and an existing file is
// overwritten.
void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "w"), std::fclose);
  Check(file != nullptr, "cannot write a PEM file");
  bool ok = cert != nullptr ? PEM_write_X509(file.get(), cert) == 1
                            : PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  Check(ok, "cannot write a PEM file");
}

constexpr long kDay = 24 * 60 * 60;

}  // namespace

TestAuthority::TestAuthority(const std::filesystem::path& folder) : m_folder(folder) {
  std::filesystem::create_directories(folder);
  KeyPtr key = NewKey();
  CertPtr cert = MakeCertificate(key.get(), "Quendrix Test CA", -kDay, 30 * kDay, nullptr, nullptr, true, nullptr);
  m_caFile = (folder / "ca.pem").string();
  WritePem(m_caFile, cert.get(), nullptr);
  // Ownership passes to the members only after the last step that can throw: the destructor does
  // not run for a constructor that fails, so until then the smart pointers must free both.
  m_key = key.release();
  m_cert = cert.release();
}

TestAuthority::~TestAuthority() {
  EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
  X509_free(static_cast<X509*>(m_cert));
}

// Each bad kind differs from the good one in one respect, so a client's refusal can be traced to
// it. A name used before overwrites the earlier files.
CertificateFiles TestAuthority::Issue(Kind kind, const std::string& name) const {
  KeyPtr key = NewKey();
  auto* caKey = static_cast<EVP_PKEY*>(m_key);
  auto* caCert = static_cast<X509*>(m_cert);
  const char* localNames = "DNS:localhost,IP:127.0.0.1";
  CertPtr cert(nullptr, X509_free);
  switch (kind) {
    case Kind::Good:
      cert = MakeCertificate(key.get(), "localhost", -kDay, 30 * kDay, caCert, caKey, false, localNames);
      break;
    case Kind::Expired:
      // Valid from three days ago until one day ago, with the right names and the right issuer.
      cert = MakeCertificate(key.get(), "localhost", -3 * kDay, -kDay, caCert, caKey, false, localNames);
      break;
    case Kind::WrongHost:
      cert = MakeCertificate(key.get(), "elsewhere.invalid", -kDay, 30 * kDay, caCert, caKey, false,
                             "DNS:elsewhere.invalid");
      break;
    case Kind::SelfSigned:
      // Names and dates are right and the signature matches its own key; only the link to the
      // authority is absent.
      cert = MakeCertificate(key.get(), "localhost", -kDay, 30 * kDay, nullptr, nullptr, false, localNames);
      break;
  }
  CertificateFiles files{(m_folder / (name + ".pem")).string(), (m_folder / (name + "-key.pem")).string()};
  WritePem(files.certFile, cert.get(), nullptr);
  WritePem(files.keyFile, nullptr, key.get());
  std::filesystem::permissions(files.keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return files;
}

}  // namespace syncserver
