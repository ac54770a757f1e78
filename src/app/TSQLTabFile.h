#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "datamodule/TabCloser.h"

class QTimer;
class TabJournal;
class TfraSQLFrame;
class TfraSQLTab;

// The file side of one SQL tab: the tab's file name (an automatic file in the settings
// directory, or a user file), saving the editor's text, the questions asked when the tab closes,
// and the automatic file kept up to date while the user types.
//
// The unsaved-changes mark of the header follows the editor document's modified state. An
// automatic file is written a second after typing pauses (through a temporary file and a
// rename), on tab switches and before an unhandled exception is reported; the tab stays marked
// as changed until the user saves it somewhere. A user file is written only by an explicit save;
// at those same moments its unsaved text goes to a recovery copy of the tab journal instead,
// which the next start offers back when the program did not end normally. The journal also
// keeps the tab's database.
class TSQLTabFile : public QObject, private TabCloser::Host {
    Q_OBJECT
public:
    // What closing and saving need from the main window.
    struct Services {
        QString settingsDir;
        // The save dialog proposing `caption`; empty when cancelled.
        std::function<QString(const QString& caption)> chooseSaveFileName;
        // Records a tab for the next start ("OpenedFiles").
        std::function<void(int tag, const QString& path)> recordOpenedFile;
        std::function<void(const QString& path)> moveToRecentTop;
        // Tells the user about a failed write; `interrupting`: a dialog, else a status text.
        std::function<void(const QString& message, bool interrupting)> reportError;
        // The tab journal (database and recovery copy); none in some tests.
        TabJournal* journal = nullptr;
    };

    TSQLTabFile(TfraSQLFrame* frame, TfraSQLTab* header, int tag, Services services);
    ~TSQLTabFile() override;

    int Tag() const { return m_tag; }
    TfraSQLFrame* Frame() const;
    TfraSQLTab* Header() const { return m_header; }

    QString Filename() const { return FFilename; }
    // Stores the path and decides between a user and an automatic file. A user file gives the
    // header its file name as caption and its full path as hint, and the header and the editor
    // the file's read-only state.
    void SetFilename(const QString& path);
    bool FilenameIsUserDefined() const { return FFilenameIsUserDefined; }

    // Puts `text` into the editor as the file's content (no unsaved changes).
    void LoadText(const QString& text);
    // Writes the editor's text to the tab's file (UTF-8 without byte-order mark) and marks the
    // tab as saved.
    db::Result<> DoSaveFile();
    // The tab has unsaved changes.
    bool CanSave() const;
    // Marks the editor's text as saved (nothing written).
    void MarkSaved();
    bool TextIsBlank() const;
    // Writes a changed tab's automatic file and keeps it marked as changed (tab switches, the
    // exception handler, the typing pause). User files are left alone. True when nothing had to
    // be written or the write succeeded.
    bool WriteAutomaticFile(bool interrupting = false);
    // Writes a changed user file's text to its recovery copy (the file itself is untouched).
    // True when nothing had to be written or the write succeeded.
    bool WriteRecoveryCopy(bool interrupting = false);
    // The one of the two above that fits the tab's file.
    bool KeepUnsavedText(bool interrupting = false);
    // Replaces the editor's text with `text` as one edit that can be undone; the tab is then
    // changed (a recovered text).
    void ApplyRecoveredText(const QString& text);

    // Asks what to do with pending edits of the tab's results and with unsaved text, and
    // releases the tab's database resources. A cancelled close leaves the tab untouched and
    // usable (edits saved or discarded before the Cancel stay so).
    TabCloser::Outcome CloseFrame(bool closingApp);
    // The questions of CloseFrame alone: Cancelled, or Closed when the tab may go. Nothing is
    // released.
    TabCloser::Outcome QueryClose(bool closingApp);
    // The rest of CloseFrame after the questions agreed: the tab's database resources and its
    // recovery copy go; a tab closed alone leaves the journal (at exit it stays for the restart).
    void Release(bool closingApp);

    // Delay between the last edit and the automatic file's write.
    static constexpr int kAutoSaveDelayMs = 1000;
    QTimer* AutoSaveTimer() const { return m_autoSave; }

private:
    // TabCloser::Host
    TabCloser::Answer Ask(const QString& question) override;
    QString ChooseSaveFileName() override;
    // A user file is saved; an automatic file is written and the tab stays marked as changed
    // (a Cancel later in the application's exit leaves it as it was).
    db::Result<> SaveFile() override;
    void RecordOpenedFile(int tag, const QString& path) override;
    void MoveToRecentTop(const QString& path) override;
    void ReportSaveError(const QString& path, const QString& error) override;

    void AutoSaveTimerFired();
    void UpdateJournal();
    // Tells the user about a failed journal write; nothing for a success.
    void ReportJournalError(const db::Result<>& written, bool interrupting = false);

    TfraSQLFrame* m_frame;
    QPointer<TfraSQLTab> m_header;
    int m_tag;
    Services m_services;
    QString FFilename;
    bool FFilenameIsUserDefined = false;
    QTimer* m_autoSave;
    int m_writtenRevision = -1; // document revision last written to the automatic file
    int m_recoveryRevision = -1; // document revision last written to the recovery copy
};
