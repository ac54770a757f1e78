#include "TSQLTabFile.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include "TfraSQLTab.h"
#include "controls/TQoMemo.h"
#include "controls/TfMessageDlg.h"
#include "datamodule/TDM.h"
#include "datamodule/TabFiles.h"
#include "sqlframe/TfraSQLFrame.h"

TSQLTabFile::TSQLTabFile(TfraSQLFrame* frame, TfraSQLTab* header, int tag, Services services)
    : QObject(frame), m_frame(frame), m_header(header), m_tag(tag), m_services(std::move(services))
{
    m_autoSave = new QTimer(this);
    m_autoSave->setSingleShot(true);
    m_autoSave->setInterval(kAutoSaveDelayMs);
    connect(m_autoSave, &QTimer::timeout, this, &TSQLTabFile::AutoSaveTimerFired);

    QTextDocument* doc = m_frame->MemoCode->document();
    connect(doc, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (m_header)
            m_header->SetCanSave(changed);
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this] {
        if (!FFilenameIsUserDefined && CanSave())
            m_autoSave->start();
    });
    // A catalogue run writes generated text that counts as saved.
    connect(m_frame, &TfraSQLFrame::TabSaved, this, &TSQLTabFile::MarkSaved);
}

TSQLTabFile::~TSQLTabFile() = default;

void TSQLTabFile::SetFilename(const QString& path)
{
    FFilename = path;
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
        m_autoSave->stop();
    } else if (m_header) {
        // Back to an automatic file (a save that failed): its caption is the file's name.
        m_header->SetCaption(TabCaptionForName(path, m_services.settingsDir));
        m_header->SetCaptionHint(QString());
    }
    if (m_header)
        m_header->SetIsReadOnly(readOnly);
    m_frame->MemoCode->setReadOnly(readOnly);
}

void TSQLTabFile::LoadText(const QString& text)
{
    TQoMemo* memo = m_frame->MemoCode;
    memo->SetLoading(true);
    memo->setPlainText(text);
    memo->SetLoading(false);
    memo->SetChandegLines({});
    memo->document()->setModified(false);
    m_writtenRevision = memo->document()->revision();
}

bool TSQLTabFile::CanSave() const
{
    return m_frame->MemoCode->document()->isModified();
}

void TSQLTabFile::MarkSaved()
{
    m_frame->MemoCode->document()->setModified(false);
    if (m_header)
        m_header->SetCanSave(false);
}

bool TSQLTabFile::TextIsBlank() const
{
    return m_frame->MemoCode->toPlainText().trimmed().isEmpty();
}

db::Result<> TSQLTabFile::DoSaveFile()
{
    TQoMemo* memo = m_frame->MemoCode;
    if (const QString error = WriteTabFile(FFilename, memo->toPlainText()); !error.isEmpty())
        return db::Error::make(error);
    m_autoSave->stop();
    m_writtenRevision = memo->document()->revision();
    memo->SetChandegLines({});
    if (memo->Gutter())
        memo->Gutter()->update();
    memo->verticalScrollBar()->update();
    MarkSaved();
    return {};
}

bool TSQLTabFile::WriteAutomaticFile(bool interrupting)
{
    m_autoSave->stop();
    if (FFilenameIsUserDefined || FFilename.isEmpty() || !CanSave())
        return true;
    const QTextDocument* doc = m_frame->MemoCode->document();
    if (doc->revision() == m_writtenRevision && QFileInfo::exists(FFilename))
        return true;
    const QString error = WriteTabFile(FFilename, doc->toPlainText());
    if (!error.isEmpty()) {
        if (m_services.reportError)
            m_services.reportError(QStringLiteral("Could not save \"%1\": %2")
                                       .arg(QDir::toNativeSeparators(FFilename), error),
                                   interrupting);
        return false;
    }
    m_writtenRevision = doc->revision();
    return true;
}

void TSQLTabFile::AutoSaveTimerFired()
{
    WriteAutomaticFile(false);
}

TabCloser::Outcome TSQLTabFile::CloseFrame(bool closingApp)
{
    m_autoSave->stop();
    TabCloser closer(*this, m_services.settingsDir);
    if (closer.Close({m_tag, FFilename, CanSave(), TextIsBlank()}, closingApp) == TabCloser::Outcome::Cancelled)
        return TabCloser::Outcome::Cancelled;
    // Releasing never stops the close; the frame swallows its own failures.
    m_frame->ReleaseResources();
    return TabCloser::Outcome::Closed;
}

TabCloser::Answer TSQLTabFile::Ask(const QString& question)
{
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
    if (m_services.reportError)
        m_services.reportError(QStringLiteral("Could not save \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(path), error),
                               true);
}
