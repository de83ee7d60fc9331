/*
 * Sets up TLS 1.3 contexts whose only means of authentication is one pre-shared key, the
 * installation key, and reads and creates the file that holds that key. A context stores itself as
 * its SSL_CTX's app data, and the client and server PSK callbacks find it there to build a session
 * carrying the key as its master secret, offered and accepted under one fixed identity only. Each
 * session reads and writes its socket through a custom BIO that sends with MSG_NOSIGNAL. After the
 * handshake, KeyedByInstallation tells whether the session was resumed from that key. The key file
 * holds hexadecimal digits and is refused unless it is a small regular file closed to group and
 * others.
 */
#include "net/Tls.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "automation/Variant.h"
#include "net/InstallationKey.h"

namespace net {
namespace detail {
namespace {

// The one identity under which the installation key is offered.
constexpr char kIdentity[] = "qzlb27-installation";
// sizeof counts the terminating NUL, so it is subtracted and the identity goes out without it.
constexpr size_t kIdentityLength = sizeof kIdentity - 1;
// TLS_AES_128_GCM_SHA256: the suite the key is bound to (its hash is SHA-256).
constexpr unsigned char kSuite[] = {0x13, 0x01};

std::string SystemText(int error) {
  return std::strerror(error);
}

// ---- A socket BIO that never raises SIGPIPE ----

int SocketOf(BIO* bio) {
  // The descriptor is kept as an integer in the BIO's data pointer (set by NewSession) and is
  // never dereferenced.
  return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

int BioWrite(BIO* bio, const char* data, int length) {
  // Retry flags are cleared on each call so that a want-write from an earlier call does not
  // outlive it.
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t n = send(SocketOf(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    // Only would-block sets the retry flag, which SSL_get_error turns into WANT_WRITE; other
    // failures return -1 without it and keep errno for the caller.
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return -1;
  }
}

int BioRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t n = recv(SocketOf(bio), data, static_cast<size_t>(length), 0);
    if (n == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);  // the peer closed: BIO_eof says so
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_read(bio);
    return -1;
  }
}

// Flush has nothing buffered to push and EOF reports the flag BioRead sets, while every other
// control returns 0.
long BioControl(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

int BioCreate(BIO* bio) {
  // Marks the BIO ready at once; NewSession sets its descriptor afterwards.
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* SocketMethod() {
  // Built once, on first use; it stays null when BIO_meth_new fails, which the TlsContext
  // constructor checks.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qzlb27 socket");
    if (m != nullptr) {
      BIO_meth_set_write(m, BioWrite);
      BIO_meth_set_read(m, BioRead);
      BIO_meth_set_ctrl(m, BioControl);
      BIO_meth_set_create(m, BioCreate);
    }
    return m;
  }();
  return method;
}

// ---- The key as a TLS 1.3 pre-shared key ----

const TlsContext* ContextOf(SSL* ssl) {
  // The TlsContext stored by its constructor with SSL_CTX_set_app_data, or null when none was
  // stored.
  return static_cast<const TlsContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

SSL_SESSION* KeySession(SSL* ssl) {
  const TlsContext* context = ContextOf(ssl);
  // SSL_CIPHER_find looks the suite up by its two-byte code and gives null when this SSL cannot
  // use it.
  const SSL_CIPHER* cipher = SSL_CIPHER_find(ssl, kSuite);
  if (context == nullptr || cipher == nullptr) return nullptr;
  SSL_SESSION* session = SSL_SESSION_new();
  if (session == nullptr) return nullptr;
  const std::string& key = context->Key();
  // The key becomes the master secret of a TLS 1.3 session; on success the caller owns the session
  // and must free it or hand it to OpenSSL.
  if (SSL_SESSION_set1_master_key(session, reinterpret_cast<const unsigned char*>(key.data()),
                                  key.size()) != 1 ||
      SSL_SESSION_set_cipher(session, cipher) != 1 ||
      SSL_SESSION_set_protocol_version(session, TLS1_3_VERSION) != 1) {
    SSL_SESSION_free(session);
    return nullptr;
  }
  return session;
}

// Server: the key for the one identity; any other identity finds none, and with no certificate
// to fall back on the handshake fails.
int FindSession(SSL* ssl, const unsigned char* identity, size_t length, SSL_SESSION** session) {
  *session = nullptr;
  // Returning 1 with no session means there is no key for this identity, whereas 0 aborts the
  // handshake.
  if (length != kIdentityLength || std::memcmp(identity, kIdentity, length) != 0) return 1;
  *session = KeySession(ssl);
  return *session != nullptr ? 1 : 0;
}

// Client: offers the key under the identity.
int UseSession(SSL* ssl, const EVP_MD* md, const unsigned char** identity, size_t* length,
               SSL_SESSION** session) {
  *session = nullptr;
  *identity = nullptr;
  *length = 0;
  SSL_SESSION* s = KeySession(ssl);
  if (s == nullptr) return 0;
  // When a digest is passed, the handshake hash is already fixed, and a key whose suite hashes
  // differently is not offered: 1 is returned with no session.
  if (md != nullptr && md != SSL_CIPHER_get_handshake_digest(SSL_SESSION_get0_cipher(s))) {
    SSL_SESSION_free(s);
    return 1;
  }
  *session = s;
  *identity = reinterpret_cast<const unsigned char*>(kIdentity);
  *length = kIdentityLength;
  return 1;
}

}  // namespace

void SslFree::operator()(ssl_st* ssl) const {
  SSL_free(ssl);
}

std::string TakeTlsError() {
  // Only the most recent code is reported, and the whole queue is cleared; with no error the
  // result is empty.
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return std::string();
  const char* reason = ERR_reason_error_string(code);
  return reason != nullptr ? reason : "error " + std::to_string(code);
}

TlsContext::TlsContext(bool server, std::string key) : key_(std::move(key)) {
  // The key length is checked before any TLS object is made.
  if (key_.size() != kInstallationKeyBytes)
    throw automation::Error("The installation key must be " +
                            std::to_string(kInstallationKeyBytes) + " bytes long");
  ctx_ = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  if (ctx_ == nullptr || SocketMethod() == nullptr)
    throw automation::Error("TLS cannot be set up: " + TakeTlsError());
  // The callbacks reach the key through this pointer, so a TlsContext must outlive every session
  // made from it.
  SSL_CTX_set_app_data(ctx_, this);
  // The PSK callbacks used here belong to TLS 1.3, so both bounds are pinned to it.
  SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION);
  SSL_CTX_set_max_proto_version(ctx_, TLS1_3_VERSION);
  // Only the suites of the key's hash: a server that picked another would find no key.
  SSL_CTX_set_ciphersuites(ctx_, "TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256");
  // Partial writes let SendAll advance by what was written, a moving buffer lets a retried write
  // come from a different address, and idle buffers are released.
  SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                             SSL_MODE_RELEASE_BUFFERS);
  // Frames carry their own lengths: a peer that closes without a close_notify simply ends the
  // connection, as a plain one does.
  SSL_CTX_set_options(ctx_, SSL_OP_NO_TICKET | SSL_OP_IGNORE_UNEXPECTED_EOF);
  // With no cache and no tickets, no earlier session can be resumed, so only the key's session can
  // be.
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
  if (server) {
    SSL_CTX_set_num_tickets(ctx_, 0);
    SSL_CTX_set_psk_find_session_callback(ctx_, FindSession);
  } else {
    // No certificate is trusted: a server that answers with one instead of the key fails here.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_psk_use_session_callback(ctx_, UseSession);
  }
}

TlsContext::~TlsContext() {
  SSL_CTX_free(ctx_);
}

std::shared_ptr<const TlsContext> TlsContext::ForServer(const std::string& key) {
  return std::shared_ptr<const TlsContext>(new TlsContext(true, key));
}

std::shared_ptr<const TlsContext> TlsContext::ForClient(const std::string& key) {
  return std::shared_ptr<const TlsContext>(new TlsContext(false, key));
}

SslPtr TlsContext::NewSession(int fd) const {
  // If anything below throws, SslPtr frees the SSL; a failed SSL_new and a failed BIO_new share
  // one error path.
  SslPtr ssl(SSL_new(ctx_));
  BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
  if (bio == nullptr) throw automation::Error("A TLS session cannot be made: " + TakeTlsError());
  // The BIO has no destroy method, so freeing it never closes the socket, which stays with its
  // owner.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  // One BIO serves both directions, and the SSL takes ownership of it.
  SSL_set_bio(ssl.get(), bio, bio);
  if (SSL_is_server(ssl.get()))
    SSL_set_accept_state(ssl.get());
  else
    SSL_set_connect_state(ssl.get());
  return ssl;
}

bool KeyedByInstallation(ssl_st* ssl) {
  // Resumption means a pre-shared key was accepted, and with tickets and the cache off that can
  // only be the key's session.
  return SSL_session_reused(ssl) == 1 && SSL_version(ssl) == TLS1_3_VERSION;
}

}  // namespace detail

// ---- The key file ----

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 marks a character that is not a hexadecimal digit.
  return -1;
}

std::string OctalMode(mode_t mode) {
  char text[8];
  // The mask keeps permission and special bits as four octal digits, such as 0644.
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::string ReadInstallationKey(const std::string& file) {
  // Built before the emptiness check and used in every later message.
  const std::string named = "The installation key " + (file.empty() ? std::string("(none)") : file);
  if (file.empty()) throw automation::Error("No installation key file is configured");
  // O_NOCTTY keeps the open from making a terminal the controlling one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw automation::Error(named + " cannot be read: " + detail::SystemText(errno));
  struct stat st {};
  std::string text;
  int error = 0;
  // fstat on the open descriptor rather than the path, so the checks describe the very file being
  // read.
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISREG(st.st_mode) && st.st_size <= 4096) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Running out of bytes early means the file shrank while being read, which is reported as
        // EIO.
        error = n < 0 ? errno : EIO;
        break;
      }
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (error != 0) throw automation::Error(named + " cannot be read: " + detail::SystemText(error));
  if (!S_ISREG(st.st_mode)) throw automation::Error(named + " is not a file");
  // Any group or other permission bit refuses the key, even read-only ones.
  if ((st.st_mode & 077) != 0)
    throw automation::Error(named + " is open to other users (mode " + OctalMode(st.st_mode) +
                            "): make it readable by its owner alone (chmod 600)");
  // Surrounding whitespace, such as the newline MakeInstallationKey writes, is trimmed before the
  // digits are counted.
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string key;
  // Exactly two digits per byte are needed; any other length leaves key empty, so the size check
  // fails.
  if (end - begin == kInstallationKeyBytes * 2) {
    for (size_t i = begin; i < end; i += 2) {
      const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
      // A bad digit stops the loop early, leaving key too short for the size check.
      if (high < 0 || low < 0) break;
      key.push_back(static_cast<char>(high * 16 + low));
    }
  }
  if (key.size() != kInstallationKeyBytes)
    throw automation::Error(named + " does not hold a key: " +
                            std::to_string(kInstallationKeyBytes * 2) +
                            " hexadecimal digits are expected");
  return key;
}

void MakeInstallationKey(const std::string& file) {
  unsigned char key[kInstallationKeyBytes];
  if (RAND_bytes(key, sizeof key) != 1)
    throw automation::Error("No random key can be made: " + detail::TakeTlsError());
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : key) {
    // High nibble first: the byte 0xa7 becomes "a7".
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  text.push_back('\n');
  // O_EXCL refuses an existing file and O_NOFOLLOW a symbolic link; the mode given here is still
  // subject to the umask.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    throw automation::Error("The installation key " + file +
                            " cannot be made: " + detail::SystemText(errno));
  // fchmod sets 0600 whatever the umask took away.
  bool ok = fchmod(fd, 0600) == 0;
  size_t put = 0;
  while (ok && put < text.size()) {
    const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure so the loop cannot spin.
    ok = n > 0;
    if (ok) put += static_cast<size_t>(n);
  }
  // errno is saved before close can overwrite it.
  const int error = errno;
  ok = ::close(fd) == 0 && ok;
  // The raw key bytes are wiped from the stack whether or not the write succeeded.
  OPENSSL_cleanse(key, sizeof key);
  if (!ok) {
    ::unlink(file.c_str());
    throw automation::Error("The installation key " + file +
                            " cannot be written: " + detail::SystemText(error));
  }
}

}  // namespace net
