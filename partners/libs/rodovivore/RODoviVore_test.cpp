// The download library is loaded by name, as the module loads it, and driven through its three
// entries only.
#include "RODoviVore.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "automation/DynamicLibrary.h"
#include "testdata/UpdateFixtures.h"

namespace {

using fixtures::MakeZip;
using fixtures::ReadFile;
using fixtures::TempFolder;
using fixtures::WriteFile;
using fixtures::ZipItem;
namespace fs = std::filesystem;

class RODoviVore : public testing::Test {
 protected:
  // Runs once, before the first test of the suite. QZLB27_LIBRARY_PATH is set to the build's lib
  // folder before the library is loaded by name, as the module loads it. Pin keeps the library in
  // memory for the rest of the process, matching the header's rule that it is never unloaded.
  static void SetUpTestSuite() {
    setenv("QZLB27_LIBRARY_PATH", QZLB27_BUILD_DIR "/lib", 1);
    // release() takes the object out of its owning pointer and nothing deletes it later, so the
    // library stays loaded until the process ends.
    library_ = automation::DynamicLibrary::Load("RODoviVore.dll").release();
    library_->Pin();
    // The entries are taken in two ways: with EntryAs and a function type, or with Entry and a
    // cast to the header's typedefs. The asserts below check that each of the three names
    // resolved.
    compare_ = library_->EntryAs<int(const char*, const char*)>("CompareFileToDown");
    download_ = reinterpret_cast<RODoviVoreFileExEntry>(library_->Entry("RODoviVoreFileEx"));
    unzip_ = reinterpret_cast<UnZipFilesOrDirEntry>(library_->Entry("UnZipFilesOrDir"));
    ASSERT_NE(compare_, nullptr);
    ASSERT_NE(download_, nullptr);
    ASSERT_NE(unzip_, nullptr);
  }

  // Holds what one call answered. size and code start at -1 so a test can tell whether the entry
  // wrote them. Unzip reuses size for the count of files unpacked.
  struct Result {
    int ok = 0;
    std::string error;
    int size = -1;
    int code = -1;
  };
  // The call the module makes: timeout "60", vendor "VTRM".
  static Result Download(const std::string& remote, const std::string& local,
                         const char* timeout = "60") {
    Result r;
    char error[RODOVIVORE_ERROR_SIZE];
    // The buffer is filled with 'x' rather than zeros, so an entry that wrote no terminating zero
    // could not pass as an empty text.
    std::memset(error, 'x', sizeof error);
    // The arguments follow the module's call: mode 0, an empty text, vendor "VTRM" and reserved 0.
    // Only the remote, the local name and the timeout vary.
    r.ok = download_(0, "", "VTRM", timeout, remote.c_str(), local.c_str(), &r.size, error, &r.code,
                     0);
    // Copies the text up to the first zero byte, which the entry must have written inside the 256
    // bytes.
    r.error = error;
    return r;
  }
  static Result Unzip(const fs::path& archive, const fs::path& folder) {
    Result r;
    char error[RODOVIVORE_ERROR_SIZE];
    std::memset(error, 'x', sizeof error);
    // The last argument is the number of files unpacked, not a byte size; it lands in r.size.
    r.ok = unzip_(archive.c_str(), folder.c_str(), error, &r.size);
    r.error = error;
    return r;
  }
  // Whatever the folder holds besides the named files (a staging folder left behind, a file
  // written by a refused archive).
  static std::vector<std::string> Listing(const fs::path& folder) {
    // Collects the relative path of every entry below the folder, nested ones included. Sorting
    // makes the comparison with an expected vector independent of directory order.
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      names.push_back(fs::relative(e.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Static inline members have one definition for the whole suite. They are set once in
  // SetUpTestSuite and shared by every test.
  static inline automation::DynamicLibrary* library_ = nullptr;
  static inline int (*compare_)(const char*, const char*) = nullptr;
  static inline RODoviVoreFileExEntry download_ = nullptr;
  static inline UnZipFilesOrDirEntry unzip_ = nullptr;
  // Each test gets its own fixture object, and so its own temporary folder.
  TempFolder temp_;
};

// ---- CompareFileToDown --------------------------------------------------------------------------

TEST_F(RODoviVore, CompareReadsTheStampFormsAgainstTheFileTime) {
  const fs::path file = temp_ / "QZLB27S.so";
  WriteFile(file, "old");
  fixtures::SetFileTime(file, 1073039400);  // 2004-01-02 10:30:00 UTC
  // A file counts as older only when the stamp is more than one second later. With the file at
  // 10:30:00, 10:30:01 answers 0 and 10:30:02 answers 1. "20040102" reads as 00:00:00 of that day,
  // ten and a half hours before the file, so it answers 0.
  const struct {
    const char* stamp;
    int expected;
  } cases[] = {
      {"20040102103000", 0},       // the same time: current
      {"20040102103001", 0},       // one second: within what archives keep
      {"20040102103002", 1},       // newer
      {"2004/01/02 10:30:05", 1},  // separators ignored
      {"20040102103005123", 1},    // milliseconds ignored
      {"200401021031", 1},         // minutes
      {"20040103", 1},             // a date: midnight of the next day is newer
      {"20040102", 0},             // midnight before: older
      {"", 0},                     // nothing known to be newer
      {"2004", 0},                 // not a time
      {"20041301", 0},             // no 13th month
      {"20040230", 0},             // no 30 February
      {"ABCDEFGH", 0},
  };
  // The stamp is streamed into the message so that a failing case names itself.
  for (const auto& c : cases) {
    EXPECT_EQ(compare_(c.stamp, file.c_str()), c.expected) << c.stamp;
  }
}

// A missing file is fetched whatever the stamp says, even when the stamp is empty and would answer
// 0 for an existing file.
TEST_F(RODoviVore, CompareAsksForAMissingFile) {
  EXPECT_EQ(compare_("20040102", (temp_ / "missing.so").c_str()), 1);
  EXPECT_EQ(compare_("", (temp_ / "missing.so").c_str()), 1);
  // Both null pointers read as "". An empty local name names no existing file, so the answer is 1.
  EXPECT_EQ(compare_(nullptr, nullptr), 1);
}

// ---- RODoviVoreFileEx ---------------------------------------------------------------------------

TEST_F(RODoviVore, CopiesFromAFolderPathAndAFileUrl) {
  // The bytes need not form a real archive: the copy entry moves bytes and does not look inside
  // them.
  const std::string bytes = "PK archive bytes";
  WriteFile(temp_ / "server/pkg/qzlb27s.so.zip", bytes);
  const std::string sources[] = {
      (temp_ / "server/pkg/qzlb27s.so.zip").string(),
      "file://" + (temp_ / "server/pkg/qzlb27s.so.zip").string(),
  };
  for (const std::string& source : sources) {
    // Both passes write the same local name, so the second pass also meets the first pass's file
    // and must replace it.
    const fs::path local = temp_ / "QZLB27S.so.zip";
    const Result r = Download(source, local.string());
    EXPECT_EQ(r.ok, 1) << source << ": " << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.size, static_cast<int>(bytes.size()));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(ReadFile(local), bytes);
    // Masking with 0777 compares only the permission bits and ignores the file-type bits.
    struct stat st {};
    ASSERT_EQ(::stat(local.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the temporary archive is the user's alone";
  }
}

// The server listens on this computer. One path serves 100000 bytes whole, and the other is cut
// short before its 200000 bytes are sent.
TEST_F(RODoviVore, FetchesOverHttpAndReportsWhatFailed) {
  fixtures::LoopbackServer server;
  server.Serve("/pkg/qzlb27s.so.zip", std::string(100000, 'z'));
  server.ServeCutShort("/pkg/half.zip", std::string(200000, 'h'));
  const fs::path local = temp_ / "QZLB27S.so.zip";

  Result r = Download(server.Url("/pkg/qzlb27s.so.zip"), local.string());
  EXPECT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.size, 100000);
  EXPECT_EQ(ReadFile(local), std::string(100000, 'z'));

  // A refused answer puts the HTTP status itself in code, rather than a libcurl error number.
  r = Download(server.Url("/pkg/missing.zip"), local.string());
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.code, 404);
  EXPECT_EQ(r.error, "the server answered 404");
  EXPECT_FALSE(fs::exists(local)) << "nothing is left after a failure";

  // CURLE_PARTIAL_FILE is libcurl's error for a transfer that ended before the announced size was
  // received.
  r = Download(server.Url("/pkg/half.zip"), local.string());
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.code, CURLE_PARTIAL_FILE) << r.error;
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(fs::exists(local));
}

// A registry store of the test's own with the updater's key and its values.
class RegistryStore {
 public:
  // Writes a store file holding the updater's key and the given values. It then points
  // QRN_REGISTRY at that file for the object's life, keeping the earlier text to put back.
  RegistryStore(const fs::path& file, const std::string& values) {
    const char* previous = std::getenv("QRN_REGISTRY");
    previous_ = previous ? previous : "";
    WriteFile(file, "[HKEY_LOCAL_MACHINE\\Software\\VTRM\\Tandrel]\n" + values);
    setenv("QRN_REGISTRY", file.c_str(), 1);
  }
  // Puts the earlier text of QRN_REGISTRY back, so the next test does not read this test's store.
  ~RegistryStore() { setenv("QRN_REGISTRY", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

// The secure server's certificate comes from an authority of the test's own, and CAFile names that
// authority. A refusal below therefore comes from the redirect rules and not from certificate
// checks.
TEST_F(RODoviVore, FollowsNoRedirectFromHttpsToHttp) {
  const fixtures::LoopbackCertificate tls = fixtures::MakeLoopbackCertificate(temp_ / "tls");
  // The site's own authority, named in the registry as an installation names it.
  RegistryStore registry(temp_ / "registry.ini", "CAFile=" + tls.certificate.string() + "\n");
  fixtures::LoopbackServer plain;
  fixtures::LoopbackServer secure(tls);
  const std::string bytes(5000, 's');
  plain.Serve("/pkg/qzlb27s.so.zip", bytes);
  secure.Serve("/pkg/qzlb27s.so.zip", bytes);
  secure.Redirect("/down/qzlb27s.so.zip", plain.Url("/pkg/qzlb27s.so.zip"));
  secure.Redirect("/moved/qzlb27s.so.zip", secure.Url("/pkg/qzlb27s.so.zip"));
  plain.Redirect("/up/qzlb27s.so.zip", secure.Url("/pkg/qzlb27s.so.zip"));
  // The target is the test key, a file that exists. A refusal therefore comes from the redirect
  // rule, not from a missing file.
  plain.Redirect("/file/qzlb27s.so.zip", "file://" + (temp_ / "tls/loopback-key.pem").string());
  const struct {
    std::string remote;
    bool fetched;
  } cases[] = {
      {secure.Url("/pkg/qzlb27s.so.zip"), true},
      {secure.Url("/moved/qzlb27s.so.zip"), true},  // https to https
      {plain.Url("/up/qzlb27s.so.zip"), true},      // http to https
      {secure.Url("/down/qzlb27s.so.zip"), false},  // https to http
      {plain.Url("/file/qzlb27s.so.zip"), false},   // http to a file of this computer
  };
  for (const auto& c : cases) {
    const fs::path local = temp_ / "QZLB27S.so.zip";
    // A timeout of "10" seconds keeps a stalled case short.
    const Result r = Download(c.remote, local.string(), "10");
    EXPECT_EQ(r.ok, c.fetched ? 1 : 0) << c.remote << ": " << r.error;
    if (c.fetched) {
      EXPECT_EQ(ReadFile(local), bytes) << c.remote;
    } else {
      // libcurl answers CURLE_UNSUPPORTED_PROTOCOL when a redirect leads to a scheme it was not
      // allowed to follow.
      EXPECT_EQ(r.code, CURLE_UNSUPPORTED_PROTOCOL) << c.remote << ": " << r.error;
      EXPECT_FALSE(fs::exists(local)) << c.remote;
    }
    // Each case starts without the previous case's archive at the local name.
    fs::remove(local);
  }
}

TEST_F(RODoviVore, RefusesAServerItDoesNotTrust) {
  // The same https server without its authority named: the system's authorities do not know it.
  const fixtures::LoopbackCertificate tls = fixtures::MakeLoopbackCertificate(temp_ / "tls");
  // The store exists but names no CAFile, so only the system's authorities are asked, and they do
  // not know the test's authority.
  RegistryStore registry(temp_ / "registry.ini", "Other=1\n");
  fixtures::LoopbackServer secure(tls);
  secure.Serve("/pkg/qzlb27s.so.zip", "bytes");
  const Result r = Download(secure.Url("/pkg/qzlb27s.so.zip"), (temp_ / "a.zip").string(), "10");
  EXPECT_EQ(r.ok, 0);
  // CURLE_PEER_FAILED_VERIFICATION is libcurl's error for a server certificate that could not be
  // verified.
  EXPECT_EQ(r.code, CURLE_PEER_FAILED_VERIFICATION) << r.error;
  EXPECT_FALSE(fs::exists(temp_ / "a.zip"));
}

TEST_F(RODoviVore, RefusesSourcesItCannotRead) {
  const fs::path local = temp_ / "a.zip";
  // An archive in the current folder is never taken for a relative name.
  const fs::path here = fs::current_path();
  WriteFile(temp_ / "cwd/qzlb27s.so.zip", "archive of the current folder");
  // With the working folder holding qzlb27s.so.zip, the relative name would find a file if it were
  // accepted. Only the refusal text can make that case pass.
  fs::current_path(temp_ / "cwd");
  const struct {
    std::string remote;
    const char* expected;
  } cases[] = {
      {(temp_ / "nowhere.zip").string(), "cannot open ["},
      {temp_.path().string(), "is not a file"},
      {"ftp://127.0.0.1/a.zip", "names no supported transfer"},
      {"qzlb27s.so.zip", "is no absolute path"},
      {"D:\\Srv\\qzlb27s.so.zip", "is no absolute path"},
      {"", "no remote archive"},
      {"http://127.0.0.1:1/a.zip", ""},  // nobody listens on port 1
  };
  // "D:\Srv\qzlb27s.so.zip" reads as "D:/Srv/qzlb27s.so.zip", which does not start with "/" and is
  // refused. The port 1 case expects "", which every text contains, so only a nonempty error and a
  // nonzero code are checked for it.
  for (const auto& c : cases) {
    const Result r = Download(c.remote, local.string(), "5");
    EXPECT_EQ(r.ok, 0) << c.remote;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.remote << ": " << r.error;
    EXPECT_FALSE(r.error.empty());
    EXPECT_NE(r.code, 0) << c.remote;
    EXPECT_FALSE(fs::exists(local)) << c.remote;
  }
  // Only EXPECTs run in the loop, so this line is reached even when cases fail, and later tests
  // start in the original folder.
  fs::current_path(here);
}

TEST_F(RODoviVore, NeverWritesThroughALinkAtTheTemporaryName) {
  WriteFile(temp_ / "server/a.zip", "new bytes");
  WriteFile(temp_ / "victim", "precious");
  const fs::path local = temp_ / "QZLB27S.so.zip";
  // The local name is a link to a file the copy must not touch. The entry must refuse it and leave
  // both the link and its target as they were.
  fs::create_symlink(temp_ / "victim", local);

  const Result r = Download((temp_ / "server/a.zip").string(), local.string());
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(r.error.find("is a symbolic link"), std::string::npos) << r.error;
  EXPECT_EQ(ReadFile(temp_ / "victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(local)) << "someone else's link is not ours to remove";

  // A dangling link is refused the same way: nothing is created where it points.
  fs::remove(local);
  // Opening a dangling link to create a file would create its target. The absence of
  // created-through-link shows the name was not followed.
  fs::create_symlink(temp_ / "created-through-link", local);
  EXPECT_EQ(Download((temp_ / "server/a.zip").string(), local.string()).ok, 0);
  EXPECT_FALSE(fs::exists(temp_ / "created-through-link"));
}

TEST_F(RODoviVore, ReplacesAStaleArchiveOfItsOwn) {
  WriteFile(temp_ / "server/a.zip", "new bytes");
  const fs::path local = temp_ / "QZLB27S.so.zip";
  // The stale text is longer than the new one. Tail bytes would remain if the old file were only
  // overwritten from the start, so the equality below shows the file was replaced whole.
  WriteFile(local, "stale bytes from an earlier run, longer than the new ones");
  const Result r = Download((temp_ / "server/a.zip").string(), local.string());
  EXPECT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(ReadFile(local), "new bytes");
}

// A remote name of 600 characters makes the error text, which quotes it, longer than the 256 bytes
// the caller provides.
TEST_F(RODoviVore, KeepsTheErrorTextInsideTheCallersBuffer) {
  const std::string longPath = (temp_ / std::string(600, 'n')).string();
  // Sixteen bytes of '#' past the error size act as a guard. Any write beyond the 256 bytes shows
  // up as a changed guard byte.
  char buffer[RODOVIVORE_ERROR_SIZE + 16];
  std::memset(buffer, '#', sizeof buffer);
  int size = 0, code = 0;
  EXPECT_EQ(download_(0, "", "VTRM", "60", longPath.c_str(), (temp_ / "a.zip").c_str(), &size,
                      buffer, &code, 0),
            0);
  // A length of 255 means the text was cut and its zero byte was written in the last of the 256
  // bytes.
  EXPECT_EQ(std::strlen(buffer), RODOVIVORE_ERROR_SIZE - 1u);
  for (size_t i = RODOVIVORE_ERROR_SIZE; i < sizeof buffer; ++i) {
    EXPECT_EQ(buffer[i], '#') << "byte " << i << " overwritten";
  }
  std::memset(buffer, '#', sizeof buffer);
  // A null count is allowed here; only the first guard byte is checked for this entry.
  EXPECT_EQ(unzip_(longPath.c_str(), temp_.path().c_str(), buffer, nullptr), 0);
  EXPECT_EQ(std::strlen(buffer), RODOVIVORE_ERROR_SIZE - 1u);
  EXPECT_EQ(buffer[RODOVIVORE_ERROR_SIZE], '#');
  // Null buffers and out-integers are allowed.
  EXPECT_EQ(download_(0, nullptr, nullptr, nullptr, longPath.c_str(), (temp_ / "a.zip").c_str(),
                      nullptr, nullptr, nullptr, 0),
            0);
  // All pointers null: the archive name reads as "", which opens nothing, and the call answers 0
  // without writing anywhere.
  EXPECT_EQ(unzip_(nullptr, nullptr, nullptr, nullptr), 0);
}

// ---- UnZipFilesOrDir ----------------------------------------------------------------------------

TEST_F(RODoviVore, UnpacksOverTheOldFilesAndKeepsTheEntryTime) {
  // Other.so has no entry in the archive and must stay. The archive's folder entry "res/" is
  // created but not counted, so two files are counted.
  const fs::path folder = temp_ / "S_PKG";
  WriteFile(folder / "QZLB27S.so", "old library");
  WriteFile(folder / "Other.so", "untouched");
  MakeZip(temp_ / "a.zip", {{"QZLB27S.so", "new library"},
                            {"res/", "", ZipItem::Folder},
                            {"res/Pictures.dat", "pictures"}});
  // A program that has the old library open keeps reading the old bytes.
  std::ifstream held(folder / "QZLB27S.so", std::ios::binary);

  // held opened the old file before unpacking. Because the new file is renamed over the old name,
  // held keeps reading the old bytes.
  const Result r = Unzip(temp_ / "a.zip", folder);
  EXPECT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.size, 2) << "files unpacked";
  EXPECT_EQ(ReadFile(folder / "QZLB27S.so"), "new library");
  EXPECT_EQ(ReadFile(folder / "res/Pictures.dat"), "pictures");
  EXPECT_EQ(ReadFile(folder / "Other.so"), "untouched");
  std::string heldText;
  std::getline(held, heldText);
  EXPECT_EQ(heldText, "old library");
  // The listing has no ".RODoviVore-" staging folder left after success.
  EXPECT_EQ(Listing(folder),
            (std::vector<std::string>{"Other.so", "QZLB27S.so", "res", "res/Pictures.dat"}))
      << "no staging folder is left";
  // The unpacked file is current against the time its entry carries.
  zip_t* zip = zip_open((temp_ / "a.zip").c_str(), ZIP_RDONLY, nullptr);
  // libzip reads the entry's time as the archive records it. The unpacked file's modification time
  // must equal it to the second.
  ASSERT_NE(zip, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(zip, "QZLB27S.so", 0, &st), 0);
  zip_discard(zip);
  struct stat file {};
  ASSERT_EQ(::stat((folder / "QZLB27S.so").c_str(), &file), 0);
  EXPECT_EQ(file.st_mtime, st.mtime);
}

// The file server's stamp is the universal time of the file; an archiver writes the entry's DOS
// time in the local time of its own computer, and Unix and Windows archivers add the universal
// time. Whatever the zones of the archiver and of this computer, the unpacked file is current
// against the stamp, and a newer stamp still asks for the file.
TEST_F(RODoviVore, AnUnpackedFileIsCurrentInEveryTimeZone) {
  // TZ is saved here and restored at the end. Setting TZ and calling tzset changes the zone that
  // local-time conversions use within this process.
  const char* previous = std::getenv("TZ");
  const std::string previousZone = previous ? previous : "";
  const time_t published = 1797211419;  // 2026-12-14 01:23:39 UTC
  const char* stamp = "20261214012339";
  // Each archiver zone is combined with each time field and each unpacking zone: 3 × 2 × 3 = 18
  // unpackings.
  const char* zones[] = {"Asia/Shanghai", "America/New_York", "UTC"};
  const struct {
    ZipItem::Times times;
    const char* name;
  } fields[] = {{ZipItem::Extended, "extended time stamp"}, {ZipItem::Ntfs, "NTFS times"}};
  for (const char* archiver : zones) {
    for (const auto& field : fields) {
      setenv("TZ", archiver, 1);
      tzset();
      const fs::path archive = temp_ / "a.zip";
      MakeZip(archive,
              {ZipItem{"QZLB27S.so", "new library", ZipItem::File, published, field.times}});
      for (const char* here : zones) {
        setenv("TZ", here, 1);
        tzset();
        TempFolder place;
        const fs::path file = place / "QZLB27S.so";
        WriteFile(file, "old library");
        // The old file is given a 2004 time, so the stamp asks for it before unpacking; the ASSERT
        // checks this.
        fixtures::SetFileTime(file, 1073039400);
        ASSERT_EQ(compare_(stamp, file.c_str()), 1);
        const Result r = Unzip(archive, place.path());
        ASSERT_EQ(r.ok, 1) << r.error;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        const std::string what =
            std::string(field.name) + ", archived in " + archiver + ", unpacked in " + here;
        EXPECT_EQ(st.st_mtime, published) << what;
        EXPECT_EQ(compare_(stamp, file.c_str()), 0) << what;
        // Three seconds past the file's time is more than the one second allowed, so the file is
        // asked for again.
        EXPECT_EQ(compare_("20261214012342", file.c_str()), 1) << what << ": a newer release";
      }
    }
  }
  // An entry with its DOS time alone is read in local time: current where it was written.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  // published + 1 is an even second, which a DOS time, kept to two seconds, holds exactly.
  // Unpacked in the same zone, the file lies one second after the stamp and is current.
  MakeZip(temp_ / "dos.zip", {ZipItem{"QZLB27S.so", "new", ZipItem::File, published + 1}});
  EXPECT_EQ(Unzip(temp_ / "dos.zip", temp_.path()).ok, 1);
  EXPECT_EQ(compare_(stamp, (temp_ / "QZLB27S.so").c_str()), 0);
  // TZ is removed if it was unset or empty before, rather than left set to an empty text.
  if (previousZone.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", previousZone.c_str(), 1);
  }
  tzset();
}

// Every archive starts with a harmless entry, so an unchanged old library and a listing without
// staging files show that nothing at all was applied.
TEST_F(RODoviVore, RefusesTheWholeArchiveWhenAnEntryLeavesTheFolder) {
  const struct {
    const char* what;
    std::vector<ZipItem> items;
    const char* expected;
  } cases[] = {
      {"parent", {{"QZLB27S.so", "new"}, {"../evil.so", "evil"}}, "leaves the target folder"},
      {"nested parent",
       {{"QZLB27S.so", "new"}, {"sub/../../evil.so", "evil"}},
       "leaves the target folder"},
      {"backslash parent",
       {{"QZLB27S.so", "new"}, {"..\\evil.so", "evil"}},
       "leaves the target folder"},
      {"absolute", {{"QZLB27S.so", "new"}, {"/tmp/evil.so", "evil"}}, "leaves the target folder"},
      {"backslash absolute",
       {{"QZLB27S.so", "new"}, {"\\evil.so", "evil"}},
       "leaves the target folder"},
      {"drive", {{"QZLB27S.so", "new"}, {"C:evil.so", "evil"}}, "leaves the target folder"},
      {"symbolic link",
       {{"QZLB27S.so", "new"}, {"link", "/etc", ZipItem::Link}},
       "is a symbolic link"},
      {"duplicate", {{"QZLB27S.so", "new"}, {"QZLB27S.so", "again"}}, "appears twice"},
  };
  for (const auto& c : cases) {
    TempFolder place;
    const fs::path folder = place / "S_PKG";
    WriteFile(folder / "QZLB27S.so", "old library");
    const fs::path archive = place / "a.zip";
    if (std::string(c.what) == "duplicate") {
      // libzip replaces a name added twice; write the second entry under another name of the
      // same length and patch both headers afterwards.
      MakeZip(archive, {{"QZLB27S.so", "new"}, {"QZLB27S.sX", "again"}});
      std::string bytes = ReadFile(archive);
      // Each find starts from the beginning, and each patch removes one occurrence. The loop ends
      // when the local header's copy and the central directory's copy of the name are both
      // patched.
      for (size_t at = bytes.find("QZLB27S.sX"); at != std::string::npos;
           at = bytes.find("QZLB27S.sX")) {
        // Index 9 of "QZLB27S.sX" is the 'X', so the name becomes "QZLB27S.so". Same length means
        // no offset in the archive moves.
        bytes[at + 9] = 'o';
      }
      WriteFile(archive, bytes);
    } else {
      MakeZip(archive, c.items);
    }
    const Result r = Unzip(archive, folder);
    EXPECT_EQ(r.ok, 0) << c.what;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(ReadFile(folder / "QZLB27S.so"), "old library") << c.what;
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"QZLB27S.so"}) << c.what;
    // "../evil.so" seen from place/S_PKG would land at place/evil.so, which must not exist.
    EXPECT_FALSE(fs::exists(place / "evil.so")) << c.what;
  }
}

// Two entries carry the same long payload. Every damaged archive below is built from the bytes of
// good.zip.
TEST_F(RODoviVore, RefusesDamagedArchivesAndLeavesTheOldFiles) {
  const fs::path folder = temp_ / "S_PKG";
  WriteFile(folder / "QZLB27S.so", "old library");
  std::string payload;
  for (int i = 0; i < 20000; ++i) payload += std::to_string(i * 7919 % 10007);
  MakeZip(temp_ / "good.zip", {{"QZLB27S.so", payload}, {"Second.so", payload}});
  const std::string good = ReadFile(temp_ / "good.zip");

  // Cut off: no central directory.
  WriteFile(temp_ / "cut.zip", good.substr(0, good.size() / 2));
  // The compressed data of the second entry changed: its CRC no longer matches.
  std::string flipped = good;
  // XOR with 0x55 always changes the byte, whatever its value.
  flipped[good.size() / 2 + 40] = static_cast<char>(flipped[good.size() / 2 + 40] ^ 0x55);
  WriteFile(temp_ / "flipped.zip", flipped);
  WriteFile(temp_ / "empty.zip", "");
  WriteFile(temp_ / "text.zip", "this is not an archive");

  // missing.zip is never written, so it also covers an archive that cannot be opened.
  for (const char* name : {"cut.zip", "flipped.zip", "empty.zip", "text.zip", "missing.zip"}) {
    const Result r = Unzip(temp_ / name, folder);
    EXPECT_EQ(r.ok, 0) << name;
    EXPECT_FALSE(r.error.empty()) << name;
    EXPECT_EQ(ReadFile(folder / "QZLB27S.so"), "old library") << name;
    // The listing shows that no staging folder and no partly unpacked file remain after any of the
    // five failures.
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"QZLB27S.so"}) << name << r.error;
  }
}

TEST_F(RODoviVore, NeverFollowsALinkedFolderInTheTarget) {
  const fs::path folder = temp_ / "S_PKG";
  WriteFile(folder / "QZLB27S.so", "old library");
  fs::create_directories(temp_ / "elsewhere");
  // res inside the target is a link to a folder outside it, so the entry res/evil.so would be
  // written to elsewhere if the link were followed.
  fs::create_directory_symlink(temp_ / "elsewhere", folder / "res");
  MakeZip(temp_ / "a.zip", {{"QZLB27S.so", "new"}, {"res/evil.so", "evil"}});

  const Result r = Unzip(temp_ / "a.zip", folder);
  EXPECT_EQ(r.ok, 0);
  EXPECT_NE(r.error.find("is not a folder"), std::string::npos) << r.error;
  EXPECT_EQ(ReadFile(folder / "QZLB27S.so"), "old library");
  EXPECT_FALSE(fs::exists(temp_ / "elsewhere/evil.so"));
}

TEST_F(RODoviVore, RefusesAMissingTargetFolder) {
  MakeZip(temp_ / "a.zip", "QZLB27S.so", "new");
  const Result r = Unzip(temp_ / "a.zip", temp_ / "no-such-folder");
  EXPECT_EQ(r.ok, 0);
  // The target folder is not created: a missing target fails the call.
  EXPECT_NE(r.error.find("does not exist"), std::string::npos) << r.error;
}

}  // namespace
