/*
 * Hashes and verifies passwords in libsodium's crypto_pwhash string format, with the interactive
 * limits. The library is initialised once, on first use. hash returns an empty string when
 * initialisation or hashing fails. verify compares as plain text any stored value without the
 * Argon2id prefix.
 */
#include "passwords.h"

#include <sodium.h>

namespace Passwords {

namespace {
bool ready()
{
    // The function-local static is initialised exactly once, even with concurrent callers, so
    // sodium_init runs once.
    static const bool initialised = sodium_init() >= 0;
    return initialised;
}
} // namespace

QString hash(const QString &plain)
{
    if (!ready())
        return {};
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // The encoded string is ASCII, so the Latin-1 conversion keeps it exactly.
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool verify(const QString &stored, const QString &plain)
{
    if (!isHash(stored))
        return stored == plain;
    if (!ready())
        return false;
    const QByteArray encoded = stored.toLatin1();
    const QByteArray bytes = plain.toUtf8();
    return crypto_pwhash_str_verify(encoded.constData(), bytes.constData(),
                                    quint64(bytes.size())) == 0;
}

} // namespace Passwords
