// PortalService: what the portal web service answers, apart from HTTP (partners/portal/
// PortalServer.h carries it). One method is known: "PORTAL.getAllUser", the users of the ERP's
// system user table QRNMA.
//
// Request: the caller's XML document (UTF-8); the service reads the signed-on user from
// `//Authentication/@user`, the user's company from `//Organization/@name` and the language of
// its messages from `//Locale/@language` ("zh_CN" Simplified Chinese, "zh_TW" Traditional
// Chinese, anything else English).
//
// Answer: UTF-8 XML,
//   <?xml version="1.0" encoding="UTF-8"?>
//   <Response>
//     <Status code="0" Description=""/>
//     <Records>
//       <Record><Field name="Id" value="0001"/><Field name="Name" value="王建国"/></Record>
//       ...
//     </Records>
//   </Response>
// with the users ordered by their number. A refused call answers a non-zero `code`, a
// `Description` saying why and no records: 1 unknown method, 2 a request that is no readable XML
// document, 3 a user who may not list the users, 9 the user table cannot be read.
//
// A user may list the users when the ERP knows the user, the company exists, and the user is the
// company's (their company of sign-on, QRNMA.MA006) or a system administrator (MA007 "Y"). An
// unknown user and a user without that right are answered alike, word for word, so that the
// answers tell a stranger nothing of who the users are; the service's log says which it was.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace portal {

// A user of the ERP as the portal lists it (UTF-8 texts).
struct User {
  std::string id;
  std::string name;
  bool operator==(const User&) const = default;
};

// Where the users come from. Failures throw std::exception with a readable text.
class UserDirectory {
 public:
  virtual ~UserDirectory() = default;
  // Every user, ordered by number.
  virtual std::vector<User> AllUsers() = 0;
  // Whether the user may list the users for the company (see the header comment), and when not,
  // why (for the service's log).
  virtual bool MayListUsers(std::string_view user, std::string_view company, std::string& why) = 0;
};

// The users of the ERP database the connection string names (db/Connection.h; a plain file name
// is a SQLite file), read from QRNMA at every call through a connection of the calling thread.
std::unique_ptr<UserDirectory> ErpUserDirectory(std::string connectionString);

// The method's name from a request path: its last segment ("/portal/PORTAL.getAllUser" →
// "PORTAL.getAllUser").
std::string MethodOfPath(std::string_view path);

// The answer document for a call of `method` with `request` (see the header comment). A refusal
// that the caller is not told all about is told to `note` for the service's log.
std::string Answer(std::string_view method, std::string_view request, UserDirectory& users,
                   std::string* note = nullptr);

}  // namespace portal
