/*
 * Hashes and checks login passwords in libsodium's crypto_pwhash string form, which carries its
 * own salt and limits, so Verify needs only the stored string.
 */
#include "shell/core/PasswordHash.h"

#include <sodium.h>

namespace passwordhash {
namespace {

bool InitSodium()
{
    // The function-local static runs sodium_init once, and every later call reuses its result. A
    // failed init makes Hash return empty and Verify return false.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Interactive limits: a login check stays well under a second on a small PC.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

QString Hash(const QString& password)
{
    if (!InitSodium())
        return QString();
    const QByteArray clear = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, clear.constData(), static_cast<unsigned long long>(clear.size()), kOpsLimit,
                          kMemLimit) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool IsHash(const QString& stored)
{
    return stored.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool Verify(const QString& stored, const QString& typed)
{
    // A value without the hash prefix, an empty one included, is refused before it reaches the
    // verify call.
    if (!InitSodium() || !IsHash(stored))
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray clear = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), clear.constData(),
                                    static_cast<unsigned long long>(clear.size())) == 0;
}

}  // namespace passwordhash
