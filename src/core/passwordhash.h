#pragma once
#include <QString>

namespace core {

// The start password is kept only as a salted, memory-hard hash (Argon2id), so whoever reads
// the settings file does not learn a password the physician may use elsewhere too.

// The hash in libsodium's own text form ("$argon2id$..."); empty when hashing failed (out of
// memory), which callers treat as a failure to store.
QString hashPassword(const QString& password);

// True for a value made by hashPassword; anything else in `Pass` is an older plain text.
bool isPasswordHash(const QString& stored);

// Whether `typed` opens `stored`: checked against the hash, or compared exactly with an older
// plain text (case and blanks count).
bool passwordMatches(const QString& typed, const QString& stored);

}  // namespace core
