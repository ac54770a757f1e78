/*
 * Path rules and file input/output for tab files. Every path test first turns native separators
 * into '/' and compares ignoring case, so the settings directory 'C:\x\' holds 'c:/X/Query1.sql'.
 * Whether a file lies in that directory decides whether it is automatic. File-name matching then
 * picks out tab numbers and catalogue replacements, and deletion refuses the replacements. Reading
 * picks the encoding from a Unicode signature and falls back to the locale, then to Latin-1;
 * writing goes through an atomic replace.
 */
#include "TabFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include "DriverCatalog.h"
#include "text/AtomicFileWrite.h"
#include "text/TextCodec.h"

namespace {

QString withoutTrailingDelimiter(QString dir)
{
    dir = QDir::fromNativeSeparators(dir);
    // A lone '/' is kept so that the root stays a directory; 'dir//' becomes 'dir'.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString directoryOf(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // A bare caption such as 'Query3' has no directory, so it is never in the settings directory.
    if (slash < 0)
        return QString();
    // '/a.sql' gives '/', which equals a settings directory of '/' after trimming.
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

QString fileNameOf(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path);
    // Without a '/', lastIndexOf gives -1, so the whole string is the name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString AutomaticFileName(const QString& settingsDir, const QString& caption)
{
    return withoutTrailingDelimiter(settingsDir) + QLatin1Char('/') + caption + QStringLiteral(".sql");
}

bool IsInSettingsDir(const QString& path, const QString& settingsDir)
{
    // With an empty settings directory no file counts as automatic, so nothing is numbered or
    // deleted.
    if (settingsDir.isEmpty())
        return false;
    return directoryOf(path).compare(withoutTrailingDelimiter(settingsDir), Qt::CaseInsensitive) == 0;
}

QString TabCaptionForName(const QString& name, const QString& settingsDir)
{
    if (!IsInSettingsDir(name, settingsDir))
        return name;
    const QString file = fileNameOf(name);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // 'Query3.sql' gives 'Query3'. Requiring dot > 0 keeps a name that only starts with a dot
    // whole.
    return dot > 0 ? file.left(dot) : file;
}

std::optional<int> AutomaticTabNumber(const QString& path, const QString& settingsDir)
{
    if (!IsInSettingsDir(path, settingsDir))
        return std::nullopt;
    // match is not anchored, so 'OldQuery7.sql' also gives 7.
    static const QRegularExpression re(QStringLiteral("Query(\\d+)\\.sql"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(fileNameOf(path));
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    // Digits too long for an int make toInt fail, so 'Query99999999999.sql' has no number.
    const int n = m.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool IsCatalogReplacementFile(const QString& path, const QString& settingsDir)
{
    if (!IsInSettingsDir(path, settingsDir))
        return false;
    const QString name = fileNameOf(path);
    for (const DriverEntry& d : AllDrivers())
        if (name.compare(QString(QStringLiteral("db") + d.id + QStringLiteral(".sql")), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool DeleteAutomaticFile(const QString& path, const QString& settingsDir)
{
    // Refusals come first, so a user file or a catalogue replacement is reported as not gone even
    // when it does not exist.
    if (path.isEmpty() || !IsInSettingsDir(path, settingsDir) ||
        IsCatalogReplacementFile(path, settingsDir))
        return false;
    // A file that is already missing counts as deleted.
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

int NextFreeTabNumber(int counter, const QString& settingsDir)
{
    int n = counter + 1;
    // Example: counter 2, with Query3.sql and Query4.sql present, gives 5.
    while (n > 0 && QFileInfo::exists(AutomaticFileName(settingsDir, QStringLiteral("Query%1").arg(n))))
        ++n;
    return n;
}

TabFileText ReadTabFile(const QString& path)
{
    TabFileText result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxTabFileSize) {
        result.error = QStringLiteral("The file is larger than %1 MB").arg(kMaxTabFileSize / (1024 * 1024));
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    // A detected Unicode signature sends the bytes to the Unicode decoder.
    if (QStringConverter::encodingForData(bytes)) {
        result.text = text::decodeFileText(bytes);
        return result;
    }
    QStringDecoder system(QStringConverter::System);
    result.text = system.decode(bytes);
    // One invalid byte makes the whole file Latin-1. Latin-1 maps every byte to a character, so no
    // byte is lost to a replacement character.
    if (system.hasError())
        result.text = QString::fromLatin1(bytes);
    return result;
}

db::Result<> WriteTabFile(const QString& path, const QString& text)
{
    // An empty failure text means the atomic write succeeded.
    if (const QString failure = text::writeFileAtomically(path, text.toUtf8()); !failure.isEmpty())
        return db::Error::make(failure);
    return db::Ok();
}
