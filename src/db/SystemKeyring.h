#pragma once

#include <QString>

#include "Result.h"

namespace db {

// Passwords of connection definitions in the desktop's keyring (the Secret Service, through
// libsecret), one secret per connection name. Every call talks to the keyring service over the
// session bus and waits for it (a locked keyring may ask the user to unlock it first); callable
// from any thread. Errors start with "[Keyring]" and say what the user can do.
class SystemKeyring {
public:
    // The key of a connection definition that tells where its password is, and its value when
    // the password is in the keyring.
    static QString storeKey() { return QStringLiteral("PasswordStore"); }
    static QString storeValue() { return QStringLiteral("SystemKeyring"); }
    // Whether the parameters say that the password is in the keyring.
    static bool isKeyringStore(const QString& value);

    static Result<QString> lookup(const QString& connection);
    static Result<> store(const QString& connection, const QString& password);
    // Removing a secret that is not there is no error.
    static Result<> remove(const QString& connection);
    // Moves the secret of `from` to `to` (a renamed connection); no secret under `from` is no
    // error.
    static Result<> rename(const QString& from, const QString& to);
};

} // namespace db
