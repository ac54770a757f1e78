/*
 * Keeps one SQL tab's text tied to its file. A tab's file is either user-defined or automatic
 * (inside the settings directory); SetFilename decides which and sets the caption and the
 * read-only state. KeepUnsavedText keeps unsaved text: an automatic file is rewritten in place, a
 * user file gets a recovery copy in the journal, and each path remembers the document revision it
 * last wrote so an unchanged document is not written again. The single-shot timer restarts on each
 * edit and calls KeepUnsavedText once edits pause. Closing runs QueryClose, which settles pending
 * result edits and hands the decision to a TabCloser built on this object, then Release.
 */
#include "TSQLTabFile.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "TfraSQLTab.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/TDM.h"
#include "datamodule/TabFiles.h"
#include "datamodule/TabJournal.h"
#include "sqlframe/TfraSQLFrame.h"

TSQLTabFile::TSQLTabFile(TfraSQLFrame* frame, TfraSQLTab* header, int tag, Services services)
    : QObject(frame), m_frame(frame), m_header(header), m_tag(tag), m_services(std::move(services))
{
    m_autoSave = new QTimer(this);
    m_autoSave->setSingleShot(true);
    // Single-shot and restarted on each change, so it fires only after edits pause for
    // kAutoSaveDelayMs.
    m_autoSave->setInterval(kAutoSaveDelayMs);
    connect(m_autoSave, &QTimer::timeout, this, &TSQLTabFile::AutoSaveTimerFired);

    QTextDocument* doc = m_frame->Document();
    connect(doc, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (m_header)
            m_header->SetCanSave(changed);
        // Saved, or undone back to the file's text: nothing left to recover.
        if (!changed && m_services.journal) {
            // -1 matches no document revision, so the next WriteRecoveryCopy writes again.
            m_recoveryRevision = -1;
            ReportJournalError(m_services.journal->ClearRecovery(m_tag));
        }
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (CanSave())
            m_autoSave->start();
    });
    connect(m_frame, &TfraSQLFrame::DatabaseBound, this, &TSQLTabFile::UpdateJournal);
    // A catalogue run writes generated text that counts as saved.
    connect(m_frame, &TfraSQLFrame::TabSaved, this, &TSQLTabFile::MarkSaved);
}

TSQLTabFile::~TSQLTabFile() = default;

TfraSQLFrame* TSQLTabFile::Frame() const
{
    return m_frame;
}

void TSQLTabFile::SetFilename(const QString& path)
{
    FFilename = path;
    // A path inside the settings directory is an automatic file; any other is the user's.
    FFilenameIsUserDefined = !IsInSettingsDir(path, m_services.settingsDir);
    bool readOnly = false;
    if (FFilenameIsUserDefined) {
        const QFileInfo info(path);
        // No write permission for us, or none for its owner: the latter is how a file is marked
        // read-only here, and it also holds for a user (root) whom permissions do not stop.
        readOnly = info.exists() &&
                   (!info.isWritable() || !info.permissions().testFlag(QFileDevice::WriteOwner));
        if (m_header) {
            m_header->SetCaption(info.fileName());
            m_header->SetCaptionHint(QDir::toNativeSeparators(path));
        }
    } else if (m_header) {
        // Back to an automatic file (a save that failed): its caption is the file's name.
        m_header->SetCaption(TabCaptionForName(path, m_services.settingsDir));
        m_header->SetCaptionHint(QString());
    }
    if (m_header)
        m_header->SetIsReadOnly(readOnly);
    m_frame->SetReadOnly(readOnly);
    UpdateJournal();
}

void TSQLTabFile::UpdateJournal()
{
    if (m_services.journal && !FFilename.isEmpty())
        ReportJournalError(m_services.journal->SetTab(m_tag, FFilename,
                                                      m_frame->Internal() ? QString() : m_frame->Database()));
}

void TSQLTabFile::ReportJournalError(const db::Result<>& written, bool interrupting)
{
    if (!written.ok() && m_services.reportError)
        m_services.reportError(written.message(), interrupting);
}

void TSQLTabFile::LoadText(const QString& text)
{
    m_frame->LoadText(text);
    // The loaded text counts as already on disk, so WriteAutomaticFile skips it until it changes.
    m_writtenRevision = m_frame->Document()->revision();
}

bool TSQLTabFile::CanSave() const
{
    return m_frame->Document()->isModified();
}

void TSQLTabFile::MarkSaved()
{
    m_frame->Document()->setModified(false);
    if (m_header)
        m_header->SetCanSave(false);
}

bool TSQLTabFile::TextIsBlank() const
{
    return m_frame->Text().trimmed().isEmpty();
}

db::Result<> TSQLTabFile::DoSaveFile()
{
    // On failure the timer is not stopped and nothing is marked saved, so the tab stays modified.
    if (db::Result<> written = WriteTabFile(FFilename, m_frame->Text()); !written.ok())
        return written;
    m_autoSave->stop();
    m_writtenRevision = m_frame->Document()->revision();
    m_frame->MarkTextSaved();
    MarkSaved();
    return {};
}

db::Result<> TSQLTabFile::SaveFile()
{
    // A user file gets a full save; an automatic file is written but the document stays modified,
    // so CanSave still reports unsaved text.
    if (FFilenameIsUserDefined)
        return DoSaveFile();
    const QTextDocument* doc = m_frame->Document();
    db::Result<> written = WriteTabFile(FFilename, doc->toPlainText());
    if (written.ok()) {
        m_autoSave->stop();
        m_writtenRevision = doc->revision();
    }
    return written;
}

bool TSQLTabFile::WriteAutomaticFile(bool interrupting)
{
    // Returns true when there is nothing to write, and false only when a write or removal failed.
    if (FFilenameIsUserDefined || FFilename.isEmpty())
        return true;
    m_autoSave->stop();
    if (!CanSave())
        return true;
    const QTextDocument* doc = m_frame->Document();
    // Nothing to do when this revision is already on disk, e.g. revision 12 written at the last
    // tick and no edit since, as long as the file still exists.
    if (doc->revision() == m_writtenRevision && QFileInfo::exists(FFilename))
        return true;
    const QString text = doc->toPlainText();
    // An empty automatic file is never written: at the next start it would be taken for text
    // lost on the way to the disk. An emptied tab's file goes instead.
    db::Result<> written = db::Ok();
    if (!text.isEmpty())
        written = WriteTabFile(FFilename, text);
    else if (!DeleteAutomaticFile(FFilename, m_services.settingsDir))
        written = db::Error::make(QStringLiteral("The file cannot be removed"));
    if (!written.ok()) {
        if (m_services.reportError)
            m_services.reportError(QStringLiteral("Could not save \"%1\": %2")
                                       .arg(QDir::toNativeSeparators(FFilename), written.message()),
                                   interrupting);
        return false;
    }
    // Recorded after a deletion as well, so an emptied tab's file is not removed again.
    m_writtenRevision = doc->revision();
    return true;
}

bool TSQLTabFile::WriteRecoveryCopy(bool interrupting)
{
    // Only user-defined files with a journal get recovery copies; for any other tab this returns
    // true.
    if (!FFilenameIsUserDefined || !m_services.journal)
        return true;
    m_autoSave->stop();
    if (!CanSave())
        return true;
    const QTextDocument* doc = m_frame->Document();
    // The same revision is already kept in the journal.
    if (doc->revision() == m_recoveryRevision && m_services.journal->HasRecovery(m_tag))
        return true;
    if (db::Result<> written = m_services.journal->WriteRecovery(m_tag, doc->toPlainText()); !written.ok()) {
        ReportJournalError(db::Error::make(QStringLiteral("Could not keep the unsaved changes of \"%1\": %2")
                                               .arg(QDir::toNativeSeparators(FFilename), written.message())),
                           interrupting);
        return false;
    }
    m_recoveryRevision = doc->revision();
    return true;
}

bool TSQLTabFile::KeepUnsavedText(bool interrupting)
{
    return FFilenameIsUserDefined ? WriteRecoveryCopy(interrupting) : WriteAutomaticFile(interrupting);
}

void TSQLTabFile::ApplyRecoveredText(const QString& text)
{
    m_frame->SetText(text);
    // The recovered text is kept at once instead of waiting for the timer.
    KeepUnsavedText(false);
}

void TSQLTabFile::AutoSaveTimerFired()
{
    KeepUnsavedText(false);
}

TabCloser::Outcome TSQLTabFile::CloseFrame(bool closingApp)
{
    if (QueryClose(closingApp) == TabCloser::Outcome::Cancelled)
        return TabCloser::Outcome::Cancelled;
    Release(closingApp);
    return TabCloser::Outcome::Closed;
}

TabCloser::Outcome TSQLTabFile::QueryClose(bool closingApp)
{
    // Stopped so an auto-save cannot fire while close dialogs are open.
    m_autoSave->stop();
    // Edits of the results waiting to be saved go with the tab unless they are saved now.
    if (!m_frame->SettlePendingEdits())
        return TabCloser::Outcome::Cancelled;
    TabCloser closer(*this, m_services.settingsDir);
    // TabCloser gets the tag, the path, whether there is unsaved text and whether the text is
    // blank.
    return closer.Close({m_tag, FFilename, CanSave(), TextIsBlank()}, closingApp);
}

void TSQLTabFile::Release(bool closingApp)
{
    m_autoSave->stop();
    if (m_services.journal)
        ReportJournalError(closingApp ? m_services.journal->ClearRecovery(m_tag)
                                      : m_services.journal->RemoveTab(m_tag));
    // Releasing never stops the close; the frame swallows its own failures.
    m_frame->ReleaseResources();
}

TabCloser::Answer TSQLTabFile::Ask(const QString& question)
{
    // Yes is the default button; any answer other than Yes or No counts as Cancel.
    switch (ShowMessageDlg(question, mtConfirmation, mbYesNoCancel, QString(), QString(), mrYes)) {
    case mrYes:
        return TabCloser::Yes;
    case mrNo:
        return TabCloser::No;
    default:
        return TabCloser::Cancel;
    }
}

QString TSQLTabFile::ChooseSaveFileName()
{
    if (!m_services.chooseSaveFileName)
        return QString();
    // The tab's caption is offered as the suggested name.
    return m_services.chooseSaveFileName(m_header ? m_header->Caption() : QString());
}

void TSQLTabFile::RecordOpenedFile(int tag, const QString& path)
{
    if (m_services.recordOpenedFile)
        m_services.recordOpenedFile(tag, path);
}

void TSQLTabFile::MoveToRecentTop(const QString& path)
{
    if (m_services.moveToRecentTop)
        m_services.moveToRecentTop(path);
}

void TSQLTabFile::ReportSaveError(const QString& path, const QString& error)
{
    // Always reported as interrupting, unlike the timer-driven writes, which pass false.
    if (m_services.reportError)
        m_services.reportError(QStringLiteral("Could not save \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(path), error),
                               true);
}
