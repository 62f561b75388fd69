/*
 * Stores and checks the start password with libsodium's Argon2id string form, which carries its
 * own salt and cost settings. Values that lack the "$argon2id$" prefix are compared as plain text.
 */
#include "core/passwordhash.h"

#include <sodium.h>

namespace core {

namespace {

bool sodiumReady()
{
    // The static local runs sodium_init once; a negative result makes every later hash or check
    // fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

QString hashPassword(const QString& password)
{
    if (!sodiumReady())
        return {};
    const QByteArray text = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, text.constData(), quint64(text.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool isPasswordHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2id$")); }

bool passwordMatches(const QString& typed, const QString& stored)
{
    // Values that are not hashes are compared exactly, without libsodium.
    if (!isPasswordHash(stored))
        return typed == stored;
    if (!sodiumReady())
        return false;
    const QByteArray text = typed.toUtf8();
    return crypto_pwhash_str_verify(stored.toLatin1().constData(), text.constData(), quint64(text.size())) == 0;
}

}  // namespace core
