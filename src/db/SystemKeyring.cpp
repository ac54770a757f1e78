// GLib's headers first: they use names that Qt's headers may define as macros.
#include <libsecret/secret.h>

#include "SystemKeyring.h"

namespace db {

namespace {

// The schema every call uses: items are matched on two string attributes, the application name and
// the connection name, and the entry with a null name ends the attribute list. Because it is
// static, the returned pointer stays valid across all calls.
const SecretSchema* schema()
{
    static const SecretSchema s = {
        "org.skarvo.Connection",
        SECRET_SCHEMA_NONE,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"connection", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Sent as the "application" attribute of every store, lookup and clear, so only items written by
// these calls are matched.
const char* kApplication = "Skarvo";

// The error of a call that could not reach the keyring or was refused by it.
Error failure(GError* error, const QString& doing)
{
    // A false return with no GError still yields an error, with a fixed reason text.
    const QString why = error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("no reason given");
    // failure takes ownership of the GError and frees it, so callers must not use it afterwards.
    if (error)
        g_error_free(error);
    return Error::make(QStringLiteral("[Keyring] %1: the system keyring cannot be used (%2). Start the desktop's "
                                      "keyring service (for instance gnome-keyring-daemon) in this session, or "
                                      "keep the password in the connection file: untick \"Save password in the "
                                      "system keyring\" in the connection editor.")
                           .arg(doing, why));
}

} // namespace

bool SystemKeyring::isKeyringStore(const QString& value)
{
    // Surrounding blanks and letter case are ignored: " systemkeyring " counts as the keyring
    // store.
    return value.trimmed().compare(storeValue(), Qt::CaseInsensitive) == 0;
}

Result<QString> SystemKeyring::lookup(const QString& connection)
{
    GError* error = nullptr;
    const QByteArray name = connection.toUtf8();
    // The attribute list is name/value pairs ended by nullptr; a null result with no error means
    // no item matches.
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "application", kApplication,
                                                "connection", name.constData(), nullptr);
    if (error)
        return failure(error, QStringLiteral("Reading the password of connection \"%1\"").arg(connection));
    if (!secret)
        return Error::make(QStringLiteral("[Keyring] The system keyring holds no password for connection \"%1\". "
                                          "Enter it again in the connection editor.")
                               .arg(connection));
    // The secret is copied into a QString before the library's buffer is freed.
    const QString password = QString::fromUtf8(secret);
    secret_password_free(secret);
    return password;
}

Result<> SystemKeyring::store(const QString& connection, const QString& password)
{
    GError* error = nullptr;
    const QByteArray name = connection.toUtf8();
    const QByteArray label = QStringLiteral("Skarvo connection \"%1\"").arg(connection).toUtf8();
    const QByteArray secret = password.toUtf8();
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   secret.constData(), nullptr, &error, "application", kApplication,
                                                   "connection", name.constData(), nullptr);
    if (!ok || error)
        return failure(error, QStringLiteral("Saving the password of connection \"%1\"").arg(connection));
    return {};
}

Result<> SystemKeyring::remove(const QString& connection)
{
    GError* error = nullptr;
    const QByteArray name = connection.toUtf8();
    // The boolean result is ignored and only a GError counts, so clearing a name that has no item
    // succeeds.
    secret_password_clear_sync(schema(), nullptr, &error, "application", kApplication, "connection",
                               name.constData(), nullptr);
    if (error)
        return failure(error, QStringLiteral("Removing the password of connection \"%1\"").arg(connection));
    return {};
}

Result<> SystemKeyring::rename(const QString& from, const QString& to)
{
    // Without this early return, storing under the same name and then removing it would delete the
    // only copy.
    if (from == to)
        return {};
    GError* error = nullptr;
    const QByteArray name = from.toUtf8();
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "application", kApplication,
                                                "connection", name.constData(), nullptr);
    if (error)
        return failure(error, QStringLiteral("Moving the password of connection \"%1\"").arg(from));
    // No item under the old name means there is nothing to move.
    if (!secret)
        return {};
    const QString password = QString::fromUtf8(secret);
    secret_password_free(secret);
    // The secret is stored under the new name before the old one is removed, so a failed store
    // leaves it where it was.
    if (auto stored = store(to, password); !stored.ok())
        return stored;
    return remove(from);
}

} // namespace db
