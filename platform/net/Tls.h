// Tls: the TLS sessions of this layer, keyed by the installation key (InstallationKey.h).
// Internal to this layer.
//
// Both ends offer and accept TLS 1.3 only, with the key as an external pre-shared key under one
// fixed identity, and Diffie-Hellman on top (psk_dhe_ke): a recorded conversation stays secret
// even should the key later leak. No certificate is involved; a session that was not keyed by
// the installation key (a server offering a certificate instead) is refused by both ends. The
// server hands out no session tickets. The sockets underneath are the layer's non-blocking
// sockets, written without SIGPIPE.
#pragma once

#include <memory>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace net::detail {

struct SslFree {
  void operator()(ssl_st* ssl) const;
};
using SslPtr = std::unique_ptr<ssl_st, SslFree>;

class TlsContext {
 public:
  // A context for the server's or the client's end, keyed by `key` (kInstallationKeyBytes).
  // Throws automation::Error when the key has the wrong length or OpenSSL cannot set it up.
  static std::shared_ptr<const TlsContext> ForServer(const std::string& key);
  static std::shared_ptr<const TlsContext> ForClient(const std::string& key);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  // A session on a connected socket in this context's role; throws automation::Error when
  // OpenSSL cannot make one. The socket stays the caller's.
  SslPtr NewSession(int fd) const;

  const std::string& Key() const { return key_; }

 private:
  TlsContext(bool server, std::string key);
  ssl_ctx_st* ctx_ = nullptr;
  std::string key_;
};

// Whether a finished handshake was keyed by the installation key.
bool KeyedByInstallation(ssl_st* ssl);

// The reason of the last OpenSSL failure on this thread ("" when none), and clears the queue.
std::string TakeTlsError();

}  // namespace net::detail
