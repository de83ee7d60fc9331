/*
 * Builds and checks the pieces of update authentication with OpenSSL. It assembles the signed
 * statement text, hashes a file to lower-case hexadecimal SHA-256, finds the installation's public
 * key file, and verifies a base64 Ed25519 signature. A caller builds the statement from the name,
 * the stamp and the output of FileSha256, reads the key file that UpdatePublicKeyPath names, and
 * passes both to VerifyUpdateSignature. OpenSSL objects sit in unique_ptr with the small deleter
 * structs, so every early return frees them. Failures come back as empty strings, or as false with
 * a Reason, never as exceptions.
 */
#include "update/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <vector>

#include "os/Paths.h"
#include "os/Registry.h"
#include "support/Logs.h"

namespace {

constexpr const char* kUpdateKey = "Software\\VTRM\\Tandrel";
constexpr const char* kDefaultKeyFile = "UpdatePublicKey.pem";
// Ed25519 signatures are 64 bytes, so any other decoded length is rejected before OpenSSL sees it.
constexpr size_t kEd25519SignatureSize = 64;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct DigestFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The bytes of a base64 text (blanks and line breaks ignored); false when it is not base64.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>& bytes) {
  std::string clean;
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) clean.push_back(c);
  }
  // Base64 comes in groups of four characters, so text that is truncated or unpadded fails here.
  if (clean.empty() || clean.size() % 4 != 0) return false;
  // The buffer is sized to the most the text can decode to: three bytes per four characters.
  bytes.assign(clean.size() / 4 * 3, 0);
  const int written =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                      static_cast<int>(clean.size()));
  // EVP_DecodeBlock returns -1 for characters outside the base64 alphabet.
  if (written < 0) return false;
  // EVP_DecodeBlock counts the padding as zero bytes.
  size_t padding = 0;
  while (padding < 2 && clean[clean.size() - 1 - padding] == '=') ++padding;
  // A 64-byte signature is 88 characters ending in "=="; that decodes to 88/4*3 = 66 bytes, minus
  // 2 for padding, giving 64.
  bytes.resize(static_cast<size_t>(written) - padding);
  return true;
}

}  // namespace

std::string UpdateStatement(const std::string& Name, const std::string& Stamp,
                            const std::string& Sha256) {
  // The field order and the trailing line feeds must match the signed bytes exactly, or
  // verification fails; "a.zip", "5" and "ab" give "a.zip\n5\nab\n".
  return Name + "\n" + Stamp + "\n" + Sha256 + "\n";
}

std::string FileSha256(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  // The empty string means failure, and it can never equal a real 64-character digest.
  if (!in) return {};
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return {};
  std::vector<char> buffer(64 * 1024);
  // Reads in 64 KiB chunks. The last partial read sets failbit, but gcount still reports its
  // bytes, so they are hashed before the loop ends.
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::streamsize n = in.gcount();
    if (n > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) != 1) {
      return {};
    }
  }
  // bad() separates a read error from a normal end of file.
  if (in.bad()) return {};
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return {};
  // Each byte becomes two hex digits, high nibble first, so the 32-byte digest gives 64
  // characters.
  static const char* kHex = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 15]);
  }
  return text;
}

std::string UpdatePublicKeyPath() {
  const std::string named =
      os::RegistryReadString(os::RegistryRoot::LocalMachine, kUpdateKey, "PublicKey");
  const std::string platform = GetPlatformPath();
  // The registry value takes precedence over the default file name.
  if (!named.empty()) {
    const std::string path = os::NativePath(named);
    // An absolute path is kept as it is. A relative one with no platform folder is returned
    // unchanged, so it resolves against the working directory.
    if (os::IsAbsolutePath(path) || platform.empty()) return path;
    return os::JoinPath(platform, path);
  }
  return platform.empty() ? std::string() : os::JoinPath(platform, kDefaultKeyFile);
}

bool VerifyUpdateSignature(const std::string& PublicKeyPem, const std::string& Statement,
                           const std::string& Signature, std::string& Reason) {
  std::unique_ptr<BIO, BioFree> bio(
      BIO_new_mem_buf(PublicKeyPem.data(), static_cast<int>(PublicKeyPem.size())));
  // A failed buffer and a failed parse both end with the same reason.
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) {
    Reason = "the installation's public key is no PEM public key";
    return false;
  }
  // Rejects RSA, EC and other key types even when their PEM parses.
  if (EVP_PKEY_is_a(key.get(), "ED25519") != 1) {
    Reason = "the installation's public key is not an Ed25519 key";
    return false;
  }
  std::vector<unsigned char> signature;
  // An absent signature gets its own reason, distinct from a malformed one.
  if (Signature.empty()) {
    Reason = "the file server's description carries no signature";
    return false;
  }
  if (!DecodeBase64(Signature, signature) || signature.size() != kEd25519SignatureSize) {
    Reason = "the signature of the file server's description is not an Ed25519 signature";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  // Ed25519 needs a null digest and the one-shot EVP_DigestVerify. Only a return of 1 counts as
  // valid; 0 and negative errors are treated alike.
  const bool valid =
      context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                       reinterpret_cast<const unsigned char*>(Statement.data()),
                       Statement.size()) == 1;
  if (!valid) {
    Reason = "the file server's description is not signed with the installation's key";
    return false;
  }
  return true;
}
