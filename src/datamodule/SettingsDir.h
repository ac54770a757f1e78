#pragma once

#include <QString>
#include <stdexcept>

// The per-user settings directory: the roaming application-data folder ($XDG_CONFIG_HOME or
// ~/.config on Linux, %APPDATA% on Windows) plus a directory name.

// Raised when the settings directory cannot be created; what() is the user-facing message.
class SettingsDirError : public std::runtime_error {
public:
    explicit SettingsDirError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// "Skarvo 32bit": the settings directory's name and the application title.
QString ApplicationTitle();

// The roaming application-data folder, without a trailing delimiter.
QString RoamingAppDataDir();

// The settings directory for `dirName`, with a trailing "/", created with all missing parents
// (itself 0700) and made the owner-only folder of text::writeFileAtomically().
// Throws SettingsDirError("Could not create settings directory "<path>"") when that fails.
QString ForceSettingsDir(const QString& dirName);
