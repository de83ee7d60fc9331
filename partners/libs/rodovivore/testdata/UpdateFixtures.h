// Fixtures of the update tests: folders of their own, ZIP archives built entry by entry (also
// the broken ones no archiver would write, and the time fields of the archivers of several
// systems), an HTTP or HTTPS file server on a loopback port that can break a transfer off
// halfway or redirect, a certificate made for it, and a signing key of the file server's
// administrators. The including test program defines CPPHTTPLIB_OPENSSL_SUPPORT and links
// OpenSSL.
#pragma once

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fixtures {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Sets the file's modification time (seconds since 1970, UTC).
inline void SetFileTime(const fs::path& path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::system_error(errno, std::generic_category(), "utimensat " + path.string());
  }
}

// A folder of its own below the build folder (or /tmp), removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    const char* build = std::getenv("QZLB27_BUILD_DIR");
    const fs::path root = fs::path(build && *build ? build : "/tmp") / "update-tests";
    fs::create_directories(root);
    std::string pattern = (root / "case-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// One entry of an archive to build.
struct ZipItem {
  enum Kind { File, Folder, Link };
  // Which time fields the entry carries: the DOS time alone (written in the local time of the
  // process, as libzip writes it), or also the universal time of Unix archivers (0x5455) or of
  // Windows ones (NTFS, 0x000a).
  enum Times { DosOnly, Extended, Ntfs };
  std::string name;
  std::string data;  // a file's bytes, or a link's target
  Kind kind = File;
  std::optional<time_t> mtime = std::nullopt;  // none: the time of writing
  Times times = DosOnly;
};

namespace detail {

inline void PutLittle(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Sets the entry's time fields as the item says.
inline void SetTimes(zip_t* zip, zip_uint64_t index, const ZipItem& item) {
  if (!item.mtime) return;
  zip_file_set_mtime(zip, index, *item.mtime, 0);
  std::string field;
  zip_uint16_t id = 0;
  if (item.times == ZipItem::Extended) {
    id = 0x5455;
    field.push_back(1);  // the modification time follows
    PutLittle(field, static_cast<std::uint64_t>(*item.mtime), 4);
  } else if (item.times == ZipItem::Ntfs) {
    id = 0x000a;
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(*item.mtime) + 11644473600ULL) * 10000000;
    PutLittle(field, 0, 4);
    PutLittle(field, 1, 2);
    PutLittle(field, 24, 2);
    for (int i = 0; i < 3; ++i) PutLittle(field, ticks, 8);
  } else {
    return;
  }
  zip_file_extra_field_set(zip, index, id, ZIP_EXTRA_FIELD_NEW,
                           reinterpret_cast<const zip_uint8_t*>(field.data()),
                           static_cast<zip_uint16_t>(field.size()), ZIP_FL_LOCAL | ZIP_FL_CENTRAL);
}

}  // namespace detail

// Writes the archive exactly as listed (names are not checked: the tests need the bad ones).
inline void MakeZip(const fs::path& path, const std::vector<ZipItem>& items) {
  fs::create_directories(path.parent_path());
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error("zip_open " + path.string());
  for (const ZipItem& item : items) {
    zip_int64_t index;
    if (item.kind == ZipItem::Folder) {
      index = zip_dir_add(zip, item.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      zip_source_t* source = zip_source_buffer(zip, item.data.data(), item.data.size(), 0);
      index = zip_file_add(zip, item.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) {
      const std::string message = zip_strerror(zip);
      zip_discard(zip);
      throw std::runtime_error("zip add " + item.name + ": " + message);
    }
    const zip_uint32_t mode = item.kind == ZipItem::Link     ? (S_IFLNK | 0777)
                              : item.kind == ZipItem::Folder ? (S_IFDIR | 0755)
                                                             : (S_IFREG | 0644);
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     mode << 16);
    detail::SetTimes(zip, static_cast<zip_uint64_t>(index), item);
  }
  if (zip_close(zip) != 0) {
    const std::string message = zip_strerror(zip);
    zip_discard(zip);
    throw std::runtime_error("zip_close: " + message);
  }
}

// An archive of one file.
inline void MakeZip(const fs::path& path, const std::string& name, const std::string& data) {
  MakeZip(path, {ZipItem{name, data, ZipItem::File}});
}

// A certificate of its own for 127.0.0.1 (self-signed, a day long) and its key, written as PEM
// files into a folder; the certificate file is also the authority a client trusts.
struct LoopbackCertificate {
  fs::path certificate;
  fs::path key;
};

inline LoopbackCertificate MakeLoopbackCertificate(const fs::path& folder) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  if (!key || !cert) throw std::runtime_error("cannot make a key");
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) throw std::runtime_error("cannot make a certificate extension");
    X509_add_ext(cert.get(), extension, -1);
    X509_EXTENSION_free(extension);
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
    throw std::runtime_error("cannot sign the certificate");
  }
  LoopbackCertificate files{folder / "loopback-cert.pem", folder / "loopback-key.pem"};
  fs::create_directories(folder);
  FILE* out = std::fopen(files.certificate.c_str(), "w");
  if (out == nullptr) throw std::runtime_error("cannot write " + files.certificate.string());
  PEM_write_X509(out, cert.get());
  std::fclose(out);
  out = std::fopen(files.key.c_str(), "w");
  if (out == nullptr) throw std::runtime_error("cannot write " + files.key.string());
  PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  return files;
}

// An Ed25519 key of the file server's administrators: its public half as the installation keeps
// it, and signatures in the description's form (base64).
class SigningKey {
 public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
    if (!key_) throw std::runtime_error("cannot make an Ed25519 key");
  }
  std::string PublicPem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
  }
  std::string Sign(const std::string& message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t size = sizeof signature;
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("cannot sign");
    }
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), signature,
                                       static_cast<int>(size));
    text.resize(static_cast<size_t>(length));
    return text;
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// The SHA-256 of bytes in lower-case hexadecimal.
inline std::string Sha256Of(const std::string& bytes) {
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text.push_back("0123456789abcdef"[digest[i] >> 4]);
    text.push_back("0123456789abcdef"[digest[i] & 15]);
  }
  return text;
}

// An HTTP file server on 127.0.0.1 and a port of the system's choosing, serving what the test
// puts into it, on a thread of its own that stops and is joined when the server goes. Given a
// certificate, it serves HTTPS.
class LoopbackServer {
 public:
  LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>(), "http") {}
  explicit LoopbackServer(const LoopbackCertificate& tls)
      : LoopbackServer(
            std::make_unique<httplib::SSLServer>(tls.certificate.c_str(), tls.key.c_str()),
            "https") {}
  ~LoopbackServer() {
    // stop() acts only on a running loop: wait until it runs (or ended on an error).
    while (!server_->is_running() && !stopped_) std::this_thread::yield();
    server_->stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers GET `path` with a redirect to `location`.
  void Redirect(const std::string& path, std::string location) {
    server_->Get(path, [location](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(location);
    });
  }
  // Answers GET `path` with the bytes.
  void Serve(const std::string& path, std::string data) {
    server_->Get(path, [data](const httplib::Request&, httplib::Response& response) {
      response.set_content(data, "application/zip");
    });
  }
  // Announces the full length of the bytes, sends the first half and closes the connection.
  void ServeCutShort(const std::string& path, std::string data) {
    server_->Get(path, [data](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(data.size(), "application/zip",
                                    [data](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(data.data(), data.size() / 2);
                                      return false;
                                    });
    });
  }

  std::string Url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  LoopbackServer(std::unique_ptr<httplib::Server> server, std::string scheme)
      : server_(std::move(server)), scheme_(std::move(scheme)) {
    // A proxy of the environment must not stand between the test and its own server.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    if (!server_->is_valid()) throw std::runtime_error("the loopback server cannot start");
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    // The socket listens from here on; requests wait in its queue until the loop takes them.
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      stopped_ = true;
    });
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace fixtures
