// Fixtures of the update tests: folders of their own, ZIP archives built entry by entry (also
// the broken ones no archiver would write), and an HTTP file server on a loopback port that can
// break a transfer off halfway.
#pragma once

#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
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
  std::string name;
  std::string data;  // a file's bytes, or a link's target
  Kind kind = File;
};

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

// An HTTP file server on 127.0.0.1 and a port of the system's choosing, serving what the test
// puts into it, on a thread of its own that stops and is joined when the server goes.
class LoopbackServer {
 public:
  LoopbackServer() {
    // A proxy of the environment must not stand between the test and its own server.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
    // The socket listens from here on; requests wait in its queue until the loop takes them.
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      stopped_ = true;
    });
  }
  ~LoopbackServer() {
    // stop() acts only on a running loop: wait until it runs (or ended on an error).
    while (!server_.is_running() && !stopped_) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers GET `path` with the bytes.
  void Serve(const std::string& path, std::string data) {
    server_.Get(path, [data](const httplib::Request&, httplib::Response& response) {
      response.set_content(data, "application/zip");
    });
  }
  // Announces the full length of the bytes, sends the first half and closes the connection.
  void ServeCutShort(const std::string& path, std::string data) {
    server_.Get(path, [data](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(data.size(), "application/zip",
                                    [data](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(data.data(), data.size() / 2);
                                      return false;
                                    });
    });
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace fixtures
