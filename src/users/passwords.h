#pragma once

#include <QString>

// Passwords are kept as Argon2id hashes and verified, never compared as text.
namespace Passwords {

QString hash(const QString &plain);
bool isHash(const QString &stored);
// True when plain is the password stored. A stored value that is not a hash
// is a password from before hashing and is compared as it stands; the caller
// then replaces it by its hash.
bool verify(const QString &stored, const QString &plain);

} // namespace Passwords
