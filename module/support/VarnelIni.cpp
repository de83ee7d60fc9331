/*
 * Reads the client and server configuration files of the installation and decodes the passwords
 * stored in them. The folder of these files comes from a read-only machine-wide registry key; a
 * per-user profile copy is used when the profile type asks for one and that file can be opened.
 * The constructors fill the TVarnelIni objects: code pages and the conversion modes derived from
 * them, the server list and message-centre settings, a grid of database settings, and the work
 * folders. A constructor that stops early leaves ReadSucceeded false and may set ErrorCode.
 * Passwords are stored as hex of bit-rotated bytes, and MainConnectionString builds a connection
 * string from the main database row.
 */
#include "support/VarnelIni.h"

#include <fstream>
#include <stdexcept>

#include "os/CodePage.h"
#include "os/IniFile.h"
#include "os/Paths.h"
#include "os/Registry.h"
#include "os/SystemInfo.h"
#include "support/GbkText.h"
#include "support/Logs.h"
#include "support/ModuleRelease.h"

namespace {

// Opened read only below LocalMachine by LocateFile; the root folder and ProfileType come from its
// values.
constexpr const char* kVarnelKey = "Software\\QRN\\Varnel";
// Encoded in place of an empty password, so EncodeDbPassword never gives "", and DecodeSQLSa turns
// it back into "".
constexpr const char* kEmptyPasswordMarker = "UN_Mir_DcLrdcRbph_LezHlhbChvoDdAthna";
// What DecodeSQLSa answers when a pair is not hex, in place of a partly decoded password.
constexpr const char* kUnreadablePassword = "VA_Tpa_Ixnncghr_Foqfd";

std::string Trim(std::string_view text) {
  // Bytes up to and including the blank are stripped. Bytes of 0x80 and above are compared
  // unsigned and kept, so multibyte text at either end is not cut.
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

std::string Upper(std::string text) {
  // Only ASCII letters change, which leaves the bytes of multibyte text untouched.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// key=value; with the value in braces when it would end the pair early or lose its blanks.
// key=value; with the value in braces when it has ";", braces or outer blanks, and each "}" in it
// doubled, as ODBC reads it (a password "a}b" is "PWD={a}}b};").
std::string ConnectionPair(const std::string& key, const std::string& value) {
  // A value with no ";{}" and no outer blanks goes in as it stands. "a;b" becomes "PWD={a;b};".
  if (value.find_first_of(";{}") == std::string::npos && value == Trim(value))
    return key + "=" + value + ";";
  std::string braced;
  for (char c : value) {
    braced += c;
    if (c == '}') braced += '}';
  }
  return key + "={" + braced + "};";
}

bool IsYes(const std::string& text) {
  const std::string upper = Upper(text);
  // Case does not matter. Anything else, including "", counts as no.
  return upper == "1" || upper == "Y" || upper == "YES" || upper == "TRUE";
}

void ComputeModes(TVarnelIniBase& ini) {
  // UI mode: 2 for a 950 UI; 4 for a 936 UI on a 950 system; otherwise 0. Data mode: 2 for a 950
  // UI over a 936 database; 1 for a 936 UI over a 950 database; otherwise 0. Both depend only on
  // the code page strings, so this must run again after any of them changes.
  if (ini.UICodePage == "950")
    ini.UIConvertMode = 2;
  else if (ini.UICodePage == "936" && ini.SystemCodePage == "950")
    ini.UIConvertMode = 4;
  else
    ini.UIConvertMode = 0;
  if (ini.UICodePage == "950" && ini.DBCodePage == "936")
    ini.DataConvertMode = 2;
  else if (ini.UICodePage == "936" && ini.DBCodePage == "950")
    ini.DataConvertMode = 1;
  else
    ini.DataConvertMode = 0;
}

// Whether the file can be opened for reading; nothing is read.
bool FileExists(const std::string& file) {
  // The stream is a temporary and closes at the end of the statement.
  return std::ifstream(file, std::ios::binary).is_open();
}

// The steps both readers share: the registry key, the root, the profile folder and the file.
// Answers false when the read stops before the file.
bool LocateFile(TVarnelIniBase& ini, const char* rootValue, std::string& root,
                const char* fileName) {
  // No key gives E;000015. An empty root returns false with no error code, though ProfileType has
  // already been read.
  std::optional<os::RegistryKey> key =
      os::RegistryKey::OpenReadOnly(os::RegistryRoot::LocalMachine, kVarnelKey);
  if (!key) {
    ini.ErrorCode = "E;000015";
    return false;
  }
  root = os::NativePath(key->ReadString(rootValue).value_or(""));
  ini.ProfileType = key->ReadString("ProfileType").value_or("");
  if (root.empty()) return false;
  root = os::IncludeTrailingSlash(root);

  ini.ProfilePath = root;
  // ProfileType "" or "0" means no per-user profiles. Otherwise the folder is root +
  // "Profile/<user>/". When the system gives no user name, ProfileUser keeps its earlier value.
  if (!ini.ProfileType.empty() && ini.ProfileType != "0") {
    const std::string user = os::UserName();
    if (!user.empty()) ini.ProfileUser = user;
    ini.ProfilePath = root + "Profile/" + ini.ProfileUser + "/";
  }
  ini.IniFileName = ini.ProfilePath + fileName;
  // The user's own file when it can be opened, else the common one (without per-user profiles
  // both names are one, and nothing needs to be asked).
  if (ini.ProfilePath != root && !FileExists(ini.IniFileName)) {
    ini.ProfilePath = root;
    ini.IniFileName = root + fileName;
  }
  return true;
}

void ReadCodePages(TVarnelIniBase& ini, const os::IniFile& file) {
  ini.Version = file.ReadString("ProductVersion", "Version", "");
  // The UI code page defaults to the system's, and the database code page to "936".
  ini.UICodePage = file.ReadString("CodePage", "UICodePage", ini.SystemCodePage);
  ini.DBCodePage = file.ReadString("CodePage", "DBCodePage", "936");
}

// The folders of section "WorkDLLPath", or the single default folder below the root.
std::vector<std::string> WorkFolders(const os::IniFile& file, const std::string& root,
                                     const char* defaultFolder) {
  std::vector<std::string> folders;
  for (const os::IniEntry& entry : file.ReadSectionValues("WorkDLLPath")) {
    std::string value = entry.value;
    // The value gets a trailing slash so the folder joins file names; it is then resolved against
    // the root. With an empty section, only root + defaultFolder is used.
    if (value.empty() || (value.back() != '\\' && value.back() != '/')) value += '/';
    folders.push_back(ResolvePath(value, root));
  }
  if (folders.empty()) folders.push_back(root + defaultFolder);
  return folders;
}

unsigned char RotateRight(unsigned char b, int bits) {
  bits %= 8;
  // The shift counts are reduced mod 8, and (8 - bits) % 8 keeps both below 8, so a rotation by 0
  // leaves the byte as it is. Example: 0x81 rotated right by 1 gives 0xC0; the cast drops the bits
  // that move past bit 7.
  return static_cast<unsigned char>((b >> bits) | (b << ((8 - bits) % 8)));
}

unsigned char RotateLeft(unsigned char b, int bits) {
  bits %= 8;
  // The reverse of RotateRight for the same count, which is how DecodeSQLSa undoes
  // EncodeDbPassword.
  return static_cast<unsigned char>((b << bits) | (b >> ((8 - bits) % 8)));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Both letter cases are read; -1 marks a character that is not a hex digit.
  return -1;
}

}  // namespace

TVarnelIniBase::TVarnelIniBase() {
  const int acp = os::GetACP();
  // Only the GBK and Big5 code pages are kept from the system; any other becomes "437". The UI
  // starts on the same page.
  SystemCodePage = acp == os::CP_GBK || acp == os::CP_BIG5 ? std::to_string(acp) : "437";
  UICodePage = SystemCodePage;
  ComputeModes(*this);
}

TVarnelIniC::TVarnelIniC() {
  // If the file cannot be located, the object keeps its defaults and ReadSucceeded stays false.
  if (!LocateFile(*this, "ClientPath", ClientPath, "VarnelC.ini")) return;
  const std::shared_ptr<const os::IniFile> shared = os::IniFile::Shared(IniFileName);
  // `file` refers into the object that `shared` owns, so `shared` must stay alive while the file
  // is read.
  const os::IniFile& file = *shared;
  LangType = file.ReadString("Client Components", "LangType", "ENG");
  CreateGifBeforeSendEF = file.ReadString("UserDefine", "CreateGifBeforeSendEF", "Y");
  ReadCodePages(*this, file);
  SupportCallBack = IsYes(file.ReadString("Server Information", "SupportCallBack", "0"));
  const std::string computers = file.ReadString("Server Information", "ComputerName", "127.0.0.1");
  // One port, 211 by default, is used for every server in the list.
  const int port = file.ReadInteger("Server Information", "ServerPort", 211);
  // 7.0 has no task message centre: its settings keep their defaults.
  if (!IsRelease70()) {
    AutoCheckNewMsg = file.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
    CheckInterval = file.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
    PopupMsg = file.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
    LoginCheck = file.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");
  }
  // Runs again now that the code pages from the file are known.
  ComputeModes(*this);

  std::string names = Trim(computers);
  // Only one trailing ";" is dropped, so "h1;h2;" gives two servers. A list with no names gives
  // E;000016.
  if (!names.empty() && names.back() == ';') names.pop_back();
  if (names.empty()) {
    ErrorCode = "E;000016";
    return;
  }
  std::vector<std::string> servers;
  // The list is split at each ";": "h1;h2" gives "h1" and "h2". At the last part, npos - start
  // takes the rest of the text.
  for (size_t start = 0;;) {
    const size_t semicolon = names.find(';', start);
    servers.push_back(names.substr(start, semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  // Two rows, with server names in row 0 and the shared port in row 1, and one column per server.
  ServerList = automation::VarArrayCreate({{0, 1}, {0, static_cast<int>(servers.size()) - 1}});
  for (size_t i = 0; i < servers.size(); ++i) {
    ServerList.ElementAt(0, static_cast<int>(i)) = servers[i];
    ServerList.ElementAt(1, static_cast<int>(i)) = port;
  }

  WorkDLLPaths = WorkFolders(file, ClientPath, "C_PKG/");
  // This is set only when every step above has passed.
  ReadSucceeded = true;
}

TVarnelIniS::TVarnelIniS() {
  if (!LocateFile(*this, "ServerPath", ServerPath, "VarnelS.ini")) return;
  const std::shared_ptr<const os::IniFile> shared = os::IniFile::Shared(IniFileName);
  const os::IniFile& file = *shared;
  ReadCodePages(*this, file);

  // Four rows of up to eight cells. Row 0 is the main database: alias, user, password, type, name,
  // server, connection timeout and command timeout. Row 1 is the temporary database, row 2 the
  // password-control server and the code order, and row 3 the Ect alias, user and password. Cells
  // not set below stay as VarArrayCreate made them.
  DBSettings = automation::VarArrayCreate({{0, 3}, {0, 7}});
  auto text = [&](const char* key, const char* fallback) {
    return automation::Variant(file.ReadString("DBE Setting", key, fallback));
  };
  auto number = [&](const char* section, const char* key, int fallback) {
    return automation::Variant(file.ReadInteger(section, key, fallback));
  };
  automation::Variant& s = DBSettings;
  s.ElementAt(0, 0) = text("MainAlias", "Ostrel");
  s.ElementAt(0, 1) = text("MainUserName", "sa");
  // The main and temporary passwords are stored encoded and decoded here. The Ect password in row
  // 3 is kept exactly as read.
  s.ElementAt(0, 2) = DecodeSQLSa(file.ReadString("DBE Setting", "XXXXXX", ""));
  s.ElementAt(0, 3) = text("MainDBType", "MSSQL");
  s.ElementAt(0, 4) = text("MainDBName", "");
  s.ElementAt(0, 5) = text("MainServerName", "");
  s.ElementAt(0, 6) = number("DBE Setting", "MainConnectionTimeOut", 300);
  s.ElementAt(0, 7) = number("DBE Setting", "MainCommandTimeOut", 3000);
  // Read first, so that blank system control addresses can fall back to the main server.
  const std::string mainServer = s.ElementAt(0, 5).AsAnsi();
  // 7.0 knows no system control servers: both addresses stay empty.
  if (!IsRelease70()) {
    SystemControlAddress = file.ReadString("DBE Setting", "SystemControlAddress", "");
    if (Trim(SystemControlAddress).empty()) SystemControlAddress = mainServer;
    OtherSystemControlAddress = file.ReadString("DBE Setting", "OtherSystemControlAddress", "");
    if (Trim(OtherSystemControlAddress).empty()) OtherSystemControlAddress = mainServer;
  }
  s.ElementAt(1, 0) = text("TempAlias", "OstrelTemp");
  s.ElementAt(1, 1) = text("TempUserName", "sa");
  s.ElementAt(1, 2) = DecodeSQLSa(file.ReadString("DBE Setting", "TempPassword", ""));
  s.ElementAt(1, 3) = text("TempDBType", "PARADOX");
  s.ElementAt(1, 4) = text("TempDBName", "");
  s.ElementAt(1, 5) = text("TempDriverName", "PostgreSQL");
  s.ElementAt(1, 6) = number("DBE Setting", "TempConnectionTimeOut", 300);
  s.ElementAt(1, 7) = number("DBE Setting", "TempCommandTimeOut", 3000);
  s.ElementAt(2, 0) = Trim(file.ReadString("DBPasswordCtrl", "ComputerName", ""));
  s.ElementAt(2, 1) = number("DBPasswordCtrl", "ServerPort", 211);
  s.ElementAt(2, 2) = number("DBPasswordCtrl", "ClientSocketPort", 1024);
  // The server takes its call-back setting from the DBPasswordCtrl section, the client from Server
  // Information.
  SupportCallBack = IsYes(file.ReadString("DBPasswordCtrl", "SupportCallBack", "0"));
  s.ElementAt(2, 3) = text("DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN");
  s.ElementAt(3, 0) = text("EctAlias", "EDIDATA");
  s.ElementAt(3, 1) = text("EctUserName", "sa");
  s.ElementAt(3, 2) = text("EctPassword", "");

  const std::string dbType = Upper(s.ElementAt(0, 3).AsAnsi());
  // The type is read without regard to case. Any type other than ORACLE or DB2, MSSQL included,
  // gives 0.
  DBKind = dbType == "ORACLE" ? 1 : dbType == "DB2" ? 2 : 0;
  ComputeModes(*this);
  WorkDLLPaths = WorkFolders(file, ServerPath, "S_PKG/");
  ReadSucceeded = true;
}

void TVarnelIniS::GetWorkDLLPaths(std::vector<std::string>& list) const {
  list = WorkDLLPaths;
}

// Byte i (counting from 0) is rotated right by (i + 1) % 8 and written as two lower-case hex
// digits, so the output is twice the input's length. Example: "A" (0x41) rotated right by 1 is
// 0xA0, written "a0".
std::string EncodeDbPassword(std::string_view plain) {
  if (plain.empty()) plain = kEmptyPasswordMarker;
  static const char* digits = "0123456789abcdef";
  std::string encoded;
  encoded.reserve(plain.size() * 2);
  for (size_t i = 0; i < plain.size(); ++i) {
    const unsigned char b =
        RotateRight(static_cast<unsigned char>(plain[i]), static_cast<int>((i + 1) % 8));
    encoded += digits[b >> 4];
    encoded += digits[b & 0x0F];
  }
  return encoded;
}

std::string DecodeSQLSa(std::string_view encoded) {
  std::string plain;
  // Pair i (counting from 1) is rotated left by i % 8, which undoes the rotation EncodeDbPassword
  // gave byte i - 1. Example: "a0" is 0xA0, which rotated left by 1 gives 0x41, "A".
  for (size_t i = 1; encoded.size() >= 2 * i; ++i) {
    const int high = HexDigit(encoded[2 * i - 2]);
    const int low = HexDigit(encoded[2 * i - 1]);
    if (high < 0 || low < 0) {
      const std::invalid_argument error("'" + std::string(encoded.substr(2 * i - 2, 2)) +
                                        "' is not a valid hexadecimal byte");
      LogException(&error, "DecodeSQLSa", Gbk("解析 Sa 时发生错误!"));
      return kUnreadablePassword;
    }
    plain += static_cast<char>(
        RotateLeft(static_cast<unsigned char>(high * 16 + low), static_cast<int>(i % 8)));
  }
  // The empty-password marker becomes "" again.
  return plain == kEmptyPasswordMarker ? std::string() : plain;
}

std::string MainConnectionString(const TVarnelIniS& configuration) {
  // An unread configuration, or DBSettings that is not an array, gives "".
  if (!configuration.ReadSucceeded || !configuration.DBSettings.IsArray()) return {};
  auto cell = [&](int column) {
    return automation::VarToStr(configuration.DBSettings.ElementAt(0, column));
  };
  const std::string alias = Trim(cell(0));
  // User and password are not trimmed, so their blanks are kept; ConnectionPair braces them.
  const std::string user = cell(1);
  const std::string password = cell(2);
  const std::string type = Upper(Trim(cell(3)));
  const std::string name = Trim(cell(4));
  const std::string server = Trim(cell(5));

  // SQLITE needs a database name, which is resolved against ServerPath. MSSQL needs a server or a
  // name. Any other type needs the alias, which is used as the DSN.
  if (type == "SQLITE") {
    if (name.empty()) return {};
    return "Driver=SQLite;" +
           ConnectionPair("Database", ResolvePath(name, configuration.ServerPath));
  }
  std::string text;
  if (type == "MSSQL") {
    if (server.empty() && name.empty()) return {};
    text = "Driver=FreeTDS;" + ConnectionPair("Server", server) + ConnectionPair("Database", name);
  } else {
    if (alias.empty()) return {};
    text = ConnectionPair("DSN", alias);
  }
  // UID and PWD appear only when they are not empty. Example: type "ORACLE", alias "ORA1", user
  // "sa" and password "p;w" give "DSN=ORA1;UID=sa;PWD={p;w};".
  if (!user.empty()) text += ConnectionPair("UID", user);
  if (!password.empty()) text += ConnectionPair("PWD", password);
  return text;
}

std::string ResolvePath(std::string_view path, std::string_view base) {
  // An absolute path only changes to native form.
  if (os::IsAbsolutePath(path)) return os::NativePath(path);
  // One leading backslash is dropped, so "\\sub" still lands below base. Base is joined as given,
  // so it must end in a separator, as the root from LocateFile does.
  if (path.starts_with("\\")) path.remove_prefix(1);
  return os::NativePath(base) + os::NativePath(path);
}
