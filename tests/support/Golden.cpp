/*
 * Checks test output against .expected files that sit beside .sql inputs in a corpus folder.
 * goldenInputs lists the inputs, expectedPathOf maps each input to its expected file, and
 * matchesGolden compares the output bytes with that file. When SKARVO_UPDATE_GOLDEN is set,
 * matchesGolden rewrites the file instead of comparing. A mismatch produces a failure whose
 * message carries a diff of the two texts.
 */
#include "Golden.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "TestEnv.h"

namespace {

// `diff -u` of the two texts; without the tool, the first line that differs.
QString unifiedDiff(const QByteArray& expected, const QByteArray& actual, const QString& name)
{
    QTemporaryDir dir;
    const QString a = writeFile(dir.filePath(QStringLiteral("expected")), expected);
    const QString b = writeFile(dir.filePath(QStringLiteral("actual")), actual);
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), QStringLiteral("--label"), name + QStringLiteral(" (expected)"),
                                        QStringLiteral("--label"), name + QStringLiteral(" (actual)"), a, b});
    // diff exits with 1 only when the files differ; any other outcome, such as a missing tool or a
    // timeout, falls back to the line scan below.
    if (diff.waitForFinished(30000) && diff.exitStatus() == QProcess::NormalExit && diff.exitCode() == 1)
        return QString::fromUtf8(diff.readAllStandardOutput());
    const QList<QByteArray> x = expected.split('\n'), y = actual.split('\n');
    qsizetype i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i])
        ++i;
    return QStringLiteral("line %1:\n- %2\n+ %3\n")
        .arg(i + 1)
        .arg(QString::fromUtf8(i < x.size() ? x[i] : QByteArray("(end)")),
             QString::fromUtf8(i < y.size() ? y[i] : QByteArray("(end)")));
}

} // namespace

QStringList goldenInputs(const QString& folder)
{
    // Sorting by name keeps the order of inputs the same from run to run.
    const QStringList names =
        QDir(corpusPath(folder)).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        ADD_FAILURE() << "no inputs in " << corpusPath(folder).toStdString();
    return names;
}

QString expectedPathOf(const QString& inputPath)
{
    QString path = inputPath;
    // Removes a four-character extension, so "q1.sql" becomes "q1.expected".
    path.chop(4);
    return path + QStringLiteral(".expected");
}

::testing::AssertionResult matchesGolden(const QByteArray& actual, const QString& expectedPath)
{
    // Any non-empty value switches to update mode, where the check passes once the file is
    // written.
    if (!qEnvironmentVariableIsEmpty("SKARVO_UPDATE_GOLDEN")) {
        QFile out(expectedPath);
        // A short write is reported as a failure, just like a failed open.
        if (!out.open(QIODevice::WriteOnly) || out.write(actual) != actual.size())
            return ::testing::AssertionFailure() << "cannot write " << expectedPath.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile in(expectedPath);
    if (!in.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no expected output " << expectedPath.toStdString()
                                             << " (scripts/update-golden writes it)";
    const QByteArray expected = in.readAll();
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "differs from " << expectedPath.toStdString() << " (scripts/update-golden rewrites it after a"
           << " deliberate change):\n"
           << unifiedDiff(expected, actual, QFileInfo(expectedPath).fileName()).toStdString();
}
