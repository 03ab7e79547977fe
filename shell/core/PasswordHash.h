#pragma once
#include <QString>

// The login password is kept as a salted Argon2id hash (libsodium's password
// hashing), never in the clear.
namespace passwordhash {

// The storable hash of a password; empty when hashing failed (out of memory).
QString Hash(const QString& password);
// True when `stored` is a hash made by Hash().
bool IsHash(const QString& stored);
// True when `typed` matches the stored hash. An empty stored value matches nothing.
bool Verify(const QString& stored, const QString& typed);

}  // namespace passwordhash
