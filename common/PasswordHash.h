#pragma once
// Salted PBKDF2-HMAC-SHA256 password hashes, for reader passwords and the settings password.

#include <QString>

namespace kolvu {

// Iterations of the hashes the program writes.
constexpr int kPasswordIterations = 600000;

// The iterations new hashes get. A stored hash is accepted only with a count
// between half and twice this, so that a changed row cannot make a login run for long.
int passwordIterations();
// Tests lower the work to keep hashing quick; 0 restores kPasswordIterations.
void setPasswordIterations(int iterations);

// "pbkdf2-sha256$<iterations>$<salt, Base64>$<hash, Base64>" with a random
// 16-byte salt and a 32-byte hash over the password's UTF-8 (NFC) bytes; about
// 90 characters. An empty string when the system's random source fails.
QString hashPassword(const QString& plain);

// True when stored is a hash of this form made from plain (compared in constant time).
bool verifyPassword(const QString& plain, const QString& stored);

// Whether a stored value has the form of a hash with an accepted iteration count.
bool isPasswordHash(const QString& stored);

// A password as typed against its stored value: a hash, or a value scrambled
// the old way that an older database may still hold. False for an empty stored value.
bool storedPasswordMatches(const QString& typed, const QString& stored);

} // namespace kolvu
