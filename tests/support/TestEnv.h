#pragma once

#include <QString>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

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
// A path in the test data (tests/data: real SQL scripts and Access files written by others, each
// folder with its licence).
QString corpusPath(const QString& relative);
// Writes bytes to a file, creating folders; returns the path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// The throwaway test servers started by `scripts/test-servers start` (see that script). Their
// addresses are read from <build>/test-servers/servers.ini, section per server ("postgres",
// "mariadb", "firebird", ...), keys such as host, port, user, password, database.
struct TestServer {
    bool started = false; // the script started it (CI): a test that cannot use it must fail
    QString host, user, password, database, socket;
    int port = 0;
    QString value(const QString& key) const;
    QMap<QString, QString> all;
};
TestServer testServer(const QString& name);

// Makes every file write of this process fail beyond `bytes` (RLIMIT_FSIZE, SIGXFSZ ignored) for
// the lifetime of the object, the way a nearly full disk does. Keep the scope short: output of
// the test program that goes to a file is limited too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    quint64 m_oldSoft = 0, m_oldHard = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Readable QString output in GoogleTest messages.
#include <ostream>
#include <QStringList>
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{";
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << "}";
}

// Checks on db::Result values (any Result<T>): the error's message is printed on failure.
template <typename R>
::testing::AssertionResult IsOk(const R& result)
{
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.message().toStdString();
}
#define ASSERT_OK(expr) ASSERT_TRUE(IsOk(expr))
#define EXPECT_OK(expr) EXPECT_TRUE(IsOk(expr))
