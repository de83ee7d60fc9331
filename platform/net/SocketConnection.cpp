#include "net/SocketConnection.h"

#include <cctype>
#include <utility>

#include "automation/Dispatch.h"
#include "net/SocketIo.h"
#include "net/Tls.h"
#include "os/AsciiCase.h"

namespace net {
namespace detail {

// Where a session goes and how long reaching it may take.
struct Endpoint {
  std::string address;
  int port = 0;
  std::string serverName;
  std::chrono::milliseconds connectTimeout{10000};
  std::shared_ptr<const TlsContext> tls;  // null: plain frames
  std::string local;                      // the address it leaves from; "" any
};

// One open session with a server object: the socket and the state of its exchanges. Shared by
// the connection and the AppServer objects it handed out, so that those never dangle.
class ClientSession {
 public:
  ClientSession(Endpoint endpoint, WireLimits limits, std::chrono::milliseconds timeout)
      : endpoint_(std::move(endpoint)),
        where_(endpoint_.address + ":" + std::to_string(endpoint_.port)),
        limits_(limits),
        callTimeout_(timeout) {}

  // Connects and asks the server for the object; throws ConnectionError and leaves the session
  // closed when that fails.
  void Connect() {
    Close();
    // One deadline covers reaching the server and its answer to the request for the object.
    const Deadline deadline = DeadlineAfter(endpoint_.connectTimeout);
    fd_ = ConnectTo(endpoint_.address, static_cast<uint16_t>(endpoint_.port),
                    endpoint_.connectTimeout, endpoint_.local);
    if (endpoint_.tls) Secure(deadline);
    const uint32_t sequence = NextSequence();
    const std::string what = "opening '" + endpoint_.serverName + "'";
    std::string payload;
    const FrameHeader h = Exchange(OpenFrame(sequence, endpoint_.serverName, limits_), sequence,
                                   deadline, endpoint_.connectTimeout, what, payload);
    if (h.kind == FrameKind::Fault) {
      FaultMessage f;
      try {
        f = DecodeFault(payload, limits_);
      } catch (const WireError& e) {
        BadAnswer(e.Fault(), what, e.what());
      }
      Close();
      throw ConnectionError("The application server at " + where_ + " cannot serve '" +
                            endpoint_.serverName + "': " + f.message);
    }
    if (h.kind != FrameKind::Opened || !payload.empty())
      BadAnswer(WireFault::Malformed, what, "not an answer to the request for the object");
  }

  bool IsOpen() const { return fd_.Valid(); }
  void Close() {
    tls_.reset();
    fd_.Reset();
  }
  void SetCallTimeout(std::chrono::milliseconds timeout) { callTimeout_ = timeout; }
  const std::string& Where() const { return where_; }
  // Requests are numbered from 1; 0 is left for faults about the whole connection.
  uint32_t NextSequence() {
    if (++sequence_ == 0) ++sequence_;
    return sequence_;
  }

  // Sends a frame and reads the answer carrying the same sequence number. Any failure of the
  // transport or of the answer's framing closes the session and throws; `what` names the
  // exchange in the message ("call 'GetPower'").
  FrameHeader Exchange(const std::string& frame, uint32_t sequence, Deadline deadline,
                       std::chrono::milliseconds timeout, const std::string& what,
                       std::string& payload, bool aCall = false) {
    IoResult r = SendAll(Io(), frame, deadline);
    if (r.status != IoStatus::Ok) Fail(r, timeout, what);
    FrameHeader h;
    try {
      r = ReadFrame(Io(), limits_, deadline, std::nullopt, -1, h, payload);
    } catch (const WireError& e) {
      BadAnswer(e.Fault(), what, e.what());
    }
    // The whole frame went out: a call may have been carried out though no answer came.
    if (r.status != IoStatus::Ok) Fail(r, timeout, what, aCall);
    // A fault numbered 0 is about the connection as a whole (the server refused it before it
    // read any request), and answers whatever was asked.
    if (h.sequence != sequence && !(h.kind == FrameKind::Fault && h.sequence == 0))
      BadAnswer(WireFault::Malformed, what,
                "answer " + std::to_string(h.sequence) + " to request " + std::to_string(sequence));
    return h;
  }

  // Whether a fault frame is the server's word that it drops the connection.
  bool ClosesTheSession(const std::string& payload) const {
    try {
      return DecodeFault(payload, limits_).closing;
    } catch (const WireError&) {
      return false;  // Fault reports the frame that does not decode
    }
  }

  // A fault frame: the server object's error, or the reason the server drops the connection.
  [[noreturn]] void Fault(const std::string& payload, const std::string& what) {
    FaultMessage f;
    try {
      f = DecodeFault(payload, limits_);
    } catch (const WireError& e) {
      BadAnswer(e.Fault(), what, e.what());
    }
    if (!f.closing) throw automation::Error(f.message);
    Close();
    throw ConnectionError("The application server at " + where_ + " closed the connection during " +
                          what + ": " + f.message);
  }

  [[noreturn]] void BadAnswer(WireFault fault, const std::string& what, const std::string& why) {
    Close();
    throw WireError(fault, "Invalid answer from the application server at " + where_ + " to " +
                               what + ": " + why + "; the connection was closed");
  }

  automation::Variant Call(std::string_view name, automation::InvokeKind kind,
                           automation::CallArgs args) {
    if (!IsOpen()) throw ConnectionError("Not connected to the application server");
    // A server closes a session that stayed idle too long (or restarted meanwhile): it is
    // opened again, with a new server object, before anything of this call is sent. A session
    // closed by Close stays closed.
    if (HasPendingInput(Io())) Connect();
    const uint32_t sequence = NextSequence();
    // Encoding comes first: a call that cannot travel is refused before anything is sent and
    // the connection stays usable.
    const std::string frame = CallFrame(sequence, name, kind, args, limits_);
    const std::string what = "call '" + std::string(name) + "'";
    const std::chrono::milliseconds timeout = callTimeout_;
    std::string payload;
    FrameHeader h =
        Exchange(frame, sequence, DeadlineAfter(timeout), timeout, what, payload, true);
    // The server may have closed the idle session while this call was on its way: a fault
    // numbered 0 that closes the connection says it read no request, so the call goes once more
    // on a new session, as it would have had the closing arrived before it was sent.
    if (h.kind == FrameKind::Fault && h.sequence == 0 && ClosesTheSession(payload)) {
      Connect();
      const uint32_t again = NextSequence();
      h = Exchange(CallFrame(again, name, kind, args, limits_), again, DeadlineAfter(timeout),
                   timeout, what, payload, true);
    }
    if (h.kind == FrameKind::Fault) Fault(payload, what);
    if (h.kind != FrameKind::Return)
      BadAnswer(WireFault::Malformed, what,
                "unexpected frame kind " + std::to_string(static_cast<int>(h.kind)));
    ReturnMessage m;
    try {
      m = DecodeReturn(payload, limits_);
    } catch (const WireError& e) {
      BadAnswer(e.Fault(), what, e.what());
    }
    for (const auto& [index, value] : m.written)
      if (index >= args.Count() || !args.IsByRef(index))
        BadAnswer(WireFault::Malformed, what,
                  "argument " + std::to_string(index + 1) + " was not passed by reference");
    for (auto& [index, value] : m.written) args.values[index] = std::move(value);
    return std::move(m.result);
  }

 private:
  Channel Io() const { return Channel(fd_.Get(), tls_.get()); }

  // Runs the TLS handshake keyed by the installation key; a server that does not take the key
  // (or speaks no TLS) leaves the session closed with ConnectionError.
  void Secure(Deadline deadline) {
    tls_ = endpoint_.tls->NewSession(fd_.Get());
    const IoResult r = Handshake(Io(), deadline);
    if (r.status == IoStatus::Ok) return;
    Close();
    if (r.status == IoStatus::TimedOut)
      throw ConnectionError("The application server at " + where_ +
                            " did not finish the TLS handshake within " +
                            std::to_string(endpoint_.connectTimeout.count()) + " ms");
    if (r.status == IoStatus::Closed)
      throw ConnectionError("The application server at " + where_ +
                            " closed the connection during the TLS handshake: it is busy, or it "
                            "does not take this installation's key");
    throw ConnectionError("The application server at " + where_ +
                          " did not take this installation's key (TLS handshake: " + r.reason +
                          ")");
  }

  // `answerLost`: the request had gone out whole, so the failure is an AnswerLostError.
  [[noreturn]] void Fail(IoResult r, std::chrono::milliseconds timeout, const std::string& what,
                         bool answerLost = false) {
    Close();
    std::string text = what;
    text[0] = os::AsciiUpper(text[0]);
    std::string message;
    switch (r.status) {
      case IoStatus::TimedOut:
        message = text + " to the application server at " + where_ + " timed out after " +
                  std::to_string(timeout.count()) + " ms; the connection was closed";
        break;
      case IoStatus::Closed:
        message = "The application server at " + where_ + " closed the connection during " + what;
        break;
      default:
        message = "The connection to the application server at " + where_ + " failed during " +
                  what + ": " + ErrorText(r.error);
    }
    if (answerLost) throw AnswerLostError(message);
    throw ConnectionError(message);
  }

  Endpoint endpoint_;
  Fd fd_;
  SslPtr tls_;  // the TLS session on fd_, when the endpoint has a key
  std::string where_;
  WireLimits limits_;
  std::chrono::milliseconds callTimeout_;
  uint32_t sequence_ = 0;
};

}  // namespace detail

namespace {

// The application server as the caller sees it: every member is answered by the server object.
class RemoteObject : public automation::DispatchObject {
 public:
  explicit RemoteObject(std::shared_ptr<detail::ClientSession> session)
      : session_(std::move(session)) {}

  automation::Variant Invoke(std::string_view name, automation::InvokeKind kind,
                             automation::CallArgs args) override {
    return session_->Call(name, kind, args);
  }
  bool HasMember(std::string_view) const override { return true; }

 private:
  std::shared_ptr<detail::ClientSession> session_;
};

}  // namespace

SocketConnection::SocketConnection() = default;

SocketConnection::~SocketConnection() {
  Close();
}

void SocketConnection::SetCallTimeout(std::chrono::milliseconds timeout) {
  callTimeout_ = timeout;
  if (session_) session_->SetCallTimeout(timeout);
}

bool SocketConnection::Connected() const {
  return session_ && session_->IsOpen();
}

void SocketConnection::SetConnected(bool connected) {
  if (connected)
    Open();
  else
    Close();
}

void SocketConnection::Open() {
  if (Connected()) return;
  Close();
  if (address_.empty()) throw ConnectionError("The socket connection has no address");
  if (port_ < 1 || port_ > 65535)
    throw ConnectionError("Invalid port " + std::to_string(port_) + " of the socket connection");
  if (serverName_.empty()) throw ConnectionError("The socket connection has no server name");

  std::shared_ptr<const detail::TlsContext> tls;
  if (!key_.empty()) {
    try {
      tls = detail::TlsContext::ForClient(key_);
    } catch (const automation::Error& e) {
      throw ConnectionError(e.what());
    }
  }
  auto session = std::make_shared<detail::ClientSession>(
      detail::Endpoint{address_, port_, serverName_, connectTimeout_, std::move(tls), localAddress_}, limits_,
      callTimeout_);
  session->Connect();
  session_ = std::move(session);
  remote_ = automation::Variant(std::make_shared<RemoteObject>(session_));
}

void SocketConnection::Close() {
  if (session_) session_->Close();
  session_.reset();
  remote_ = automation::Variant();
  local_ = automation::Variant();
}

automation::Variant SocketConnection::AppServer() const {
  if (Connected()) return remote_;
  return local_;
}

void SocketConnection::SetAppServer(automation::Variant server) {
  if (session_) session_->Close();
  session_.reset();
  remote_ = automation::Variant();
  local_ = std::move(server);
}

}  // namespace net
