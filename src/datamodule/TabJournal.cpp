/*
 * Keeps the open-tab records and recovery copies in three sets. m_previous holds every last-run
 * record that has a file and is used to look up a file's database. m_pending holds the last-run
 * records whose copy still exists, until DropRecovery settles them. m_live maps this run's tab
 * tags to their records. Save rewrites the whole ini from m_pending, then m_live, so each change
 * to a record must be followed by Save. Because a user file's copy name is derived from its path,
 * several records can name one copy, so removals first look for another owner.
 */
#include "TabJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "text/AtomicFileWrite.h"
#include "text/IniFile.h"

namespace {
const QString kFile = QStringLiteral("File");
const QString kDatabase = QStringLiteral("Database");
const QString kRecovery = QStringLiteral("Recovery");

QString withDelimiter(const QString& dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
} // namespace

TabJournal::TabJournal(QString settingsDir) : m_dir(withDelimiter(QDir::fromNativeSeparators(settingsDir)))
{
    // Sections without a File are skipped. A Recovery path stays pending only while its copy still
    // exists, so copies removed between runs are forgotten.
    const IniFile ini(FileName(m_dir));
    for (const QString& section : ini.sections()) {
        Entry e{ini.readString(section, kFile), ini.readString(section, kDatabase),
                ini.readString(section, kRecovery)};
        if (e.file.isEmpty())
            continue;
        m_previous << e;
        if (!e.recovery.isEmpty() && QFileInfo(e.recovery).isFile())
            m_pending << e;
    }
}

QString TabJournal::FileName(const QString& settingsDir)
{
    return withDelimiter(QDir::fromNativeSeparators(settingsDir)) + QStringLiteral("OpenTabs.ini");
}

QString TabJournal::RecoveryFileName(const QString& settingsDir, const QString& userFile)
{
    // The hash covers the path with '/' separators, so one file spelled with either separator gets
    // one copy. Same-named files in different folders get different copies, and so do spellings
    // that differ only in case.
    const QByteArray hash =
        QCryptographicHash::hash(QDir::fromNativeSeparators(userFile).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return withDelimiter(QDir::fromNativeSeparators(settingsDir)) + QStringLiteral("Recovery/") +
           QFileInfo(userFile).completeBaseName() + QLatin1Char('-') + QString::fromLatin1(hash) +
           QStringLiteral(".sql");
}

QString TabJournal::PreviousDatabase(const QString& file) const
{
    // The first matching record that has a database wins; a match with an empty database is passed
    // over.
    for (const Entry& e : m_previous)
        if (e.file.compare(file, Qt::CaseInsensitive) == 0 && !e.database.isEmpty())
            return e.database;
    return QString();
}

TabFileText TabJournal::ReadRecovery(const Entry& entry) const
{
    return ReadTabFile(entry.recovery);
}

bool TabJournal::CopyInUse(const QString& copy, int exceptTag) const
{
    // DropRecovery passes -1 to check every live tab.
    for (auto it = m_live.cbegin(); it != m_live.cend(); ++it)
        if (it.key() != exceptTag && it->recovery == copy)
            return true;
    return false;
}

db::Result<> TabJournal::DropRecovery(const QString& file, bool deleteCopy)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].file.compare(file, Qt::CaseInsensitive) != 0)
            continue;
        // Only the first matching pending record is dropped, and the ini is saved at once so that
        // it no longer lists that record.
        const QString copy = m_pending.takeAt(i).recovery;
        // A live tab of the same user file produces the same copy name in WriteRecovery, so its
        // copy is kept here.
        if (deleteCopy && !CopyInUse(copy, -1))
            QFile::remove(copy);
        return Save();
    }
    return db::Ok();
}

db::Result<> TabJournal::SetTab(int tag, const QString& file, const QString& database)
{
    // operator[] creates an empty entry for a new tag. A new tag with an empty file and an empty
    // database therefore returns without saving.
    Entry& e = m_live[tag];
    if (e.file == file && e.database == database)
        return db::Ok();
    // Moving to another file abandons the old copy. It is removed unless another live tab names
    // it.
    if (e.file != file && !e.recovery.isEmpty()) {
        // Another file now: the old file's copy is no longer this tab's.
        if (!CopyInUse(e.recovery, tag))
            QFile::remove(e.recovery);
        e.recovery.clear();
    }
    e.file = file;
    e.database = database;
    return Save();
}

db::Result<> TabJournal::RemoveTab(int tag)
{
    if (!m_live.contains(tag))
        return db::Ok();
    // The recovery is cleared before the entry is erased, because ClearRecovery looks the tag up
    // in m_live.
    const db::Result<> cleared = ClearRecovery(tag);
    m_live.remove(tag);
    const db::Result<> saved = Save();
    // Both steps run even when the first fails, and the first failure is the one returned.
    return cleared.ok() ? saved : cleared;
}

bool TabJournal::HasRecovery(int tag) const
{
    const auto it = m_live.constFind(tag);
    return it != m_live.cend() && !it->recovery.isEmpty();
}

db::Result<> TabJournal::WriteRecovery(int tag, const QString& text)
{
    // An unknown tag gets an empty entry here and is then refused for having no file.
    Entry& e = m_live[tag];
    if (e.file.isEmpty())
        return db::Error::make(QStringLiteral("The tab has no file"));
    const QString copy = RecoveryFileName(m_dir, e.file);
    if (!text::createFolder(QFileInfo(copy).absolutePath()))
        return db::Error::make(QStringLiteral("Cannot create the folder \"%1\"")
                                   .arg(QDir::toNativeSeparators(QFileInfo(copy).absolutePath())));
    // The copy first: a record never names a copy that is not whole.
    if (const QString failure = text::writeFileAtomically(copy, text.toUtf8()); !failure.isEmpty())
        return db::Error::make(failure);
    // The copy already recorded was just overwritten in place, so the ini needs no rewrite.
    if (e.recovery == copy)
        return db::Ok();
    e.recovery = copy;
    return Save();
}

db::Result<> TabJournal::ClearRecovery(int tag)
{
    const auto it = m_live.find(tag);
    if (it == m_live.end() || it->recovery.isEmpty())
        return db::Ok();
    const QString copy = it->recovery;
    it->recovery.clear();
    // The record first, then the copy: a crash in between leaves only an unnamed copy.
    db::Result<> saved = Save();
    bool waiting = false;
    for (const Entry& p : std::as_const(m_pending))
        waiting = waiting || p.recovery == copy;
    if (!waiting && !CopyInUse(copy, tag))
        QFile::remove(copy);
    // Only the save result is reported; whether the copy's removal worked is not.
    return saved;
}

db::Result<> TabJournal::Save() const
{
    // A fresh IniFile, so records removed since the last save disappear and the sections are
    // numbered Tab1, Tab2, and so on anew.
    IniFile ini;
    ini.setFileName(FileName(m_dir));
    int n = 0;
    auto put = [&](const Entry& e) {
        const QString section = QStringLiteral("Tab%1").arg(++n);
        ini.writeString(section, kFile, e.file);
        ini.writeString(section, kDatabase, e.database);
        if (!e.recovery.isEmpty())
            ini.writeString(section, kRecovery, e.recovery);
    };
    // Pending records come first and survive every save until DropRecovery. Live records follow in
    // ascending tag order, because QMap iterates by key.
    for (const Entry& e : m_pending)
        put(e);
    for (const Entry& e : m_live)
        if (!e.file.isEmpty())
            put(e);
    if (const db::Result<> written = ini.updateFile(); !written.ok())
        return db::Error::make(QStringLiteral("Could not save \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(ini.fileName()), written.message()));
    return db::Ok();
}
