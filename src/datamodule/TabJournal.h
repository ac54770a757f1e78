#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "TabFiles.h"
#include "db/Result.h"

// What a restart needs to know about the open tabs beyond their files, kept so that it holds
// after a crash too: the database each tab is on, and, for a user file with unsaved edits, a
// recovery copy of the editor's text (user files themselves are written only on Save).
//
// The records are the file "OpenTabs.ini" of the settings directory, rewritten atomically
// whenever one changes; the copies live in its folder "Recovery", beside the automatic files
// (out of reach of the start's "*.sql" scan). A copy is named after the user file it belongs
// to, so one file has one copy. On construction the last run's records are read; those of this
// run replace them as tabs register, except the recovery copies still waiting for an answer.
//
// Methods that write say whether the write succeeded. UI thread only.
class TabJournal {
public:
    struct Entry {
        QString file;     // the tab's file (automatic or user)
        QString database; // its database path, empty when none (internal tabs)
        QString recovery; // the recovery copy of a user file's unsaved text, or empty
    };

    explicit TabJournal(QString settingsDir);

    // ---- the last run
    // The database a tab of `file` was on (compared ignoring case); empty when not recorded.
    QString PreviousDatabase(const QString& file) const;
    // The last run's unsaved texts of user files whose copy still exists, in record order.
    QList<Entry> PendingRecoveries() const { return m_pending; }
    TabFileText ReadRecovery(const Entry& entry) const;
    // Forgets a waiting recovery of `file`; `deleteCopy` removes its copy as well (the user
    // declined it). A copy a tab of this run has taken over is never deleted here.
    db::Result<> DropRecovery(const QString& file, bool deleteCopy);

    // ---- this run
    // Records (or updates) the tab with number `tag`.
    db::Result<> SetTab(int tag, const QString& file, const QString& database);
    // A tab closed by the user: its record and its recovery copy go.
    db::Result<> RemoveTab(int tag);
    // Writes the recovery copy of tab `tag` (a user file's unsaved text).
    db::Result<> WriteRecovery(int tag, const QString& text);
    // The text is saved or dropped: the tab's recovery copy goes.
    db::Result<> ClearRecovery(int tag);
    bool HasRecovery(int tag) const;

    // "<settings>/Recovery/<file's base name>-<hash of its path>.sql".
    static QString RecoveryFileName(const QString& settingsDir, const QString& userFile);
    static QString FileName(const QString& settingsDir);

private:
    db::Result<> Save() const;
    bool CopyInUse(const QString& copy, int exceptTag) const;

    QString m_dir;
    QList<Entry> m_previous;
    QList<Entry> m_pending;
    QMap<int, Entry> m_live;
};
