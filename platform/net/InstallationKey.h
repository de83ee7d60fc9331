// InstallationKey: the secret that every connection to the job-server daemon proves it holds.
//
// The key is 32 random bytes kept in a key file as 64 hexadecimal digits (a line of its own;
// white space around it is ignored). The daemon, the module's connection and the administrators'
// command line each read it from their configuration; the connection runs TLS 1.3 keyed by it
// (an external pre-shared key, with a fresh Diffie-Hellman exchange per connection), so nothing
// travels in clear text and a peer without the key is refused before it can make a call.
//
// A key file must be a regular file readable by its owner alone: one that grants any access to
// its group or to other users is refused, since they could read the key.
#pragma once

#include <string>

namespace net {

inline constexpr size_t kInstallationKeyBytes = 32;

// The key (32 bytes) of the key file. Throws automation::Error naming the file and why it
// cannot serve: missing or unreadable, open to other users, or not 64 hexadecimal digits.
std::string ReadInstallationKey(const std::string& file);

// Writes a new random key to `file`, created with mode 0600; an existing file is never
// replaced. Throws automation::Error with the reason.
void MakeInstallationKey(const std::string& file);

}  // namespace net
