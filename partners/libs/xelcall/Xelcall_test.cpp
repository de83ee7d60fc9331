// The bridge is loaded by name, as the module loads it, and its calls are answered by an HTTP
// server of the test's own on a loopback port.
#include "Xelcall.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "automation/DynamicLibrary.h"
#include "os/CodePage.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file gives "".
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the server saw of the last request.
struct Seen {
  std::string path;
  std::string query;
  std::string body;
  std::string contentType;
};

// An HTTP server on a free loopback port, answering every POST with `status` and `answer`.
class TestServer {
 public:
  TestServer() {
    // The pattern ".*" matches every path. Handlers run on the server's threads, so the mutex
    // guards seen_ against Last.
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.path = request.path;
      // Only the first query parameter is kept, as "name=value", which is enough for the "site=2"
      // case.
      seen_.query = request.params.empty()
                        ? ""
                        : request.params.begin()->first + "=" + request.params.begin()->second;
      seen_.body = request.body;
      seen_.contentType = request.get_header_value("Content-Type");
      response.status = status;
      response.set_content(answer, "text/xml; charset=utf-8");
    });
    // Binds to a free port chosen by the system on loopback only.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the server runs would be lost, and the thread would never end.
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~TestServer() { Stop(); }
  // Joining the listener means that, once a TestServer is destroyed, its port refuses connections;
  // the "service stopped" case relies on this.
  void Stop() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return port_; }
  std::string Address(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  Seen Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  // The handler reads these at request time, so a test can change them between calls.
  int status = 200;
  std::string answer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response/>\n";

 private:
  httplib::Server server_;
  std::thread thread_;
  std::mutex mutex_;
  Seen seen_;
  int port_ = 0;
};

class Xelcall : public testing::Test {
 protected:
  // The library is loaded once for all tests. It is taken out of the unique_ptr so no destructor
  // unloads it while the static entry pointers remain in use.
  static void SetUpTestSuite() {
    setenv("QZLB27_LIBRARY_PATH", QZLB27_BUILD_DIR "/lib", 1);
    library_ = automation::DynamicLibrary::Load("Xelcall.dll").release();
    library_->Pin();
    call_ = library_->EntryAs<int(const char*, const char*, const char*, const char*)>("XelcallFx");
    lastError_ = library_->EntryAs<const char*()>("XelcallLastError");
    ASSERT_NE(call_, nullptr);
    ASSERT_NE(lastError_, nullptr);
  }
  // Each test gets a fresh folder, so its result file starts out missing.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "xelcall-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    result_ = folder_ / "answer.tmp";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  int Call(const std::string& address, const std::string& method, const std::string& request) {
    return call_(address.c_str(), method.c_str(), request.c_str(), result_.c_str());
  }
  static std::string LastError() { return lastError_(); }

  static inline automation::DynamicLibrary* library_ = nullptr;
  static inline XelcallFxEntry call_ = nullptr;
  static inline XelcallLastErrorEntry lastError_ = nullptr;
  fs::path folder_;
  fs::path result_;
};

// Row five traced: the address is trimmed, the query "?site=2" is moved behind
// "/ws/PORTAL.getAllUser", and the server sees that path and "site=2". In row six the server
// reports the decoded path "/ws/a b/c".
TEST_F(Xelcall, AddressAndMethodMakeThePathOfOnePost) {
  TestServer server;
  const std::string port = std::to_string(server.Port());
  struct {
    std::string address;
    std::string method;
    std::string path;
    std::string query;
  } cases[] = {
      {"http://127.0.0.1:" + port + "/portal", "PORTAL.getAllUser", "/portal/PORTAL.getAllUser",
       ""},
      {"http://127.0.0.1:" + port + "/portal/", "PORTAL.getAllUser", "/portal/PORTAL.getAllUser",
       ""},
      {"http://127.0.0.1:" + port, "PORTAL.getAllUser", "/PORTAL.getAllUser", ""},
      {"127.0.0.1:" + port + "/ws", "PORTAL.getAllUser", "/ws/PORTAL.getAllUser", ""},
      {"  http://127.0.0.1:" + port + "/ws?site=2 ", "PORTAL.getAllUser", "/ws/PORTAL.getAllUser",
       "site=2"},
      {"http://127.0.0.1:" + port + "/ws", "a b/c", "/ws/a b/c", ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(Call(k.address, k.method, "<Request/>"), 0) << k.address << " " << LastError();
    const Seen seen = server.Last();
    EXPECT_EQ(seen.path, k.path) << k.address;
    EXPECT_EQ(seen.query, k.query) << k.address;
    EXPECT_EQ(seen.body, "<Request/>");
    EXPECT_EQ(seen.contentType, "text/xml; charset=utf-8");
    EXPECT_EQ(LastError(), "");
  }
}

// ASSERT_NE makes sure the second request really differs from UTF-8, so the conversion path is
// exercised.
TEST_F(Xelcall, RequestInTheSystemCodePageTravelsAsUtf8) {
  TestServer server;
  const std::string utf8 = "<Request><Organization name=\"采购\"/></Request>";
  const std::string gbk = os::WideToAnsi(os::Utf8ToWide(utf8), os::CP_GBK);
  ASSERT_NE(gbk, utf8);
  for (const std::string& request : {utf8, gbk}) {
    ASSERT_EQ(Call(server.Address("/p"), "M", request), 0) << LastError();
    EXPECT_EQ(server.Last().body, utf8);
  }
}

TEST_F(Xelcall, AnswerIsWrittenByteForByteWithOwnerOnlyPermissions) {
  TestServer server;
  server.answer =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Response><Status code=\"0\"/>"
      "<Record><Field name=\"Name\" value=\"王小明\"/></Record></Response>";
  ASSERT_EQ(Call(server.Address(), "PORTAL.getAllUser", "<Request/>"), 0) << LastError();
  EXPECT_EQ(ReadFile(result_), server.answer);
  struct stat info {};
  ASSERT_EQ(::stat(result_.c_str(), &info), 0);
  // Masking with 0777 compares only the permission bits, which must be owner read and write.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A file already there (the module makes it before the call) is replaced, not appended to.
  std::ofstream(result_, std::ios::binary) << std::string(5000, 'x');
  // A 5000-byte file followed by an 8-byte answer shows the file is emptied, not overwritten in
  // place.
  server.answer = "<short/>";
  ASSERT_EQ(Call(server.Address(), "PORTAL.getAllUser", "<Request/>"), 0) << LastError();
  EXPECT_EQ(ReadFile(result_), "<short/>");
}

// A loopback port that accepts connections and never answers.
class SilentPort {
 public:
  // Port 0 lets the system choose, and getsockname reads the choice back. The kernel completes
  // connections to the listening socket, which never accepts, so a call connects and then waits
  // until it times out.
  SilentPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPort() { ::close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(Xelcall, FailedCallsLeaveAnEmptyAnswerAndSayWhy) {
  TestServer server;
  int stoppedPort = 0;
  {
    TestServer stopped;
    stoppedPort = stopped.Port();
  }
  SilentPort silent;
  // Makes the silent-port case give up after 300 ms instead of 60 s. The library reads the
  // variable at each call, and it is removed again after the loop.
  setenv("XELCALL_TIMEOUT_MS", "300", 1);
  struct {
    const char* name;
    std::function<void()> prepare;
    std::string address;
    int code;
    std::string reason;
  } cases[] = {
      {"HTTP error", [&] { server.status = 500; }, server.Address("/p"), 4, "HTTP status 500"},
      {"service stopped", [] {}, "http://127.0.0.1:" + std::to_string(stoppedPort) + "/p", 3,
       "127.0.0.1"},
      {"no answer in time", [] {}, "http://127.0.0.1:" + std::to_string(silent.Port()), 3,
       "timed out"},
      {"no address", [] {}, "", 1, "No service address"},
      {"not HTTP", [] {}, "file:///etc/passwd", 3, "file"},
  };
  for (const auto& k : cases) {
    // Refilled before each case, so each case shows that a failed call still empties the file.
    std::ofstream(result_, std::ios::binary) << "an old answer";
    k.prepare();
    EXPECT_EQ(Call(k.address, "PORTAL.getAllUser", "<Request/>"), k.code) << k.name;
    EXPECT_EQ(ReadFile(result_), "") << k.name;
    EXPECT_NE(LastError().find(k.reason), std::string::npos) << k.name << ": " << LastError();
    // Resets the status so that the 500 affects only the first case.
    server.status = 200;
  }
  unsetenv("XELCALL_TIMEOUT_MS");
  // A success afterwards forgets the last error.
  EXPECT_EQ(Call(server.Address(), "M", "<Request/>"), 0);
  EXPECT_EQ(LastError(), "");
}

TEST_F(Xelcall, SymbolicLinkInPlaceOfTheResultFileIsRefused) {
  TestServer server;
  const fs::path target = folder_ / "elsewhere.txt";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, result_);
  EXPECT_EQ(Call(server.Address(), "PORTAL.getAllUser", "<Request/>"), 2);
  EXPECT_EQ(ReadFile(target), "keep me");
  // An empty path shows that no request reached the server, because the file is opened before any
  // connection is made.
  EXPECT_EQ(server.Last().path, "") << "the service was not called";
  EXPECT_NE(LastError().find("result file"), std::string::npos) << LastError();
}

TEST_F(Xelcall, AnswerTooLargeIsRefused) {
  TestServer server;
  // One byte over the 32 MiB limit makes the call return 5 and leave an empty file.
  server.answer.assign((32u << 20) + 1, 'a');
  EXPECT_EQ(Call(server.Address(), "M", "<Request/>"), 5);
  EXPECT_EQ(ReadFile(result_), "");
}

}  // namespace
