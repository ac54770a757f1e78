#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

// Points the settings directory ($XDG_CONFIG_HOME and $HOME) at a fresh temporary folder for the
// lifetime of the object, so no test touches the real user's files. Restores the previous values.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    // The roaming folder (the settings directory's parent), without trailing "/".
    QString root() const { return m_dir.path(); }
    // The settings directory of the program, with trailing "/" (not created here).
    QString settingsDir() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldXdg, m_oldHome;
    bool m_hadXdg, m_hadHome;
};

// Folder of the built executable and its shipped files.
QString binDir();
// A path of the source tree.
QString sourcePath(const QString& relative);
// A path of the shared SQL corpus.
QString corpusPath(const QString& relative);
// Writes bytes to a file, creating folders; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
