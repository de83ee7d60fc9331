// UpdateSignature: whether an archive on the file server is the one the installation's
// administrators published.
//
// The file server's description of a file carries, beside its stamp and path, the SHA-256 of
// its archive ("<Sha256>hex</Sha256>" or "Sha256 = 'hex'") and an Ed25519 signature
// ("<Signature>base64</Signature>" or "Signature = 'base64'") of the update statement: the
// file's name in lower case, the stamp and the SHA-256 in lower-case hexadecimal, each followed
// by a line feed. Signing the name and the stamp with the archive keeps an older published
// archive from being offered again as the current one, and one file's archive from being offered
// for another.
//
// The public key is a PEM file of the installation: the file that the registry value
// HKEY_LOCAL_MACHINE\Software\VTRM\Tandrel "PublicKey" names (a relative name is read below the
// platform folder), else "UpdatePublicKey.pem" in the platform folder.
//
// Used by the updater (RODoviVoreNewFile) before anything is unpacked. Nothing here raises.
#pragma once

#include <string>

// The text that is signed: "<name>\n<stamp>\n<sha256>\n".
std::string UpdateStatement(const std::string& Name, const std::string& Stamp,
                            const std::string& Sha256);

// The file's SHA-256 in lower-case hexadecimal; "" when it cannot be read.
std::string FileSha256(const std::string& Path);

// The public key file the installation names (see the header comment); "" when there is neither
// a registry value nor a platform folder.
std::string UpdatePublicKeyPath();

// Whether `Signature` (base64) is a valid Ed25519 signature of `Statement` under the public key
// in `PublicKeyPem`; false with the reason otherwise.
bool VerifyUpdateSignature(const std::string& PublicKeyPem, const std::string& Statement,
                           const std::string& Signature, std::string& Reason);
