#include "TabCloser.h"

#include <QDir>
#include <QFileInfo>

#include "TabFiles.h"

QString TabCloser::SaveChangesQuestion(const QString& shownName)
{
    return QStringLiteral("Do you want to save changes to \"%1\"?").arg(shownName);
}

bool TabCloser::isUserFile(const QString& path) const
{
    return !IsInSettingsDir(path, m_settingsDir);
}

bool TabCloser::save(const QString& path)
{
    const db::Result<> saved = m_host.SaveFile();
    if (saved.ok())
        return true;
    m_host.ReportSaveError(path, saved.message());
    return false;
}

TabCloser::Outcome TabCloser::Close(const Tab& tab, bool closingApp)
{
    return closingApp ? closeForExit(tab) : closeOne(tab);
}

TabCloser::Outcome TabCloser::closeForExit(const Tab& tab)
{
    if (isUserFile(tab.filename)) {
        if (tab.modified) {
            switch (m_host.Ask(SaveChangesQuestion(QDir::toNativeSeparators(tab.filename)))) {
            case Cancel:
                return Outcome::Cancelled;
            case Yes:
                if (!save(tab.filename))
                    return Outcome::Cancelled;
                break;
            case No:
                break;
            }
        }
    } else if (tab.textBlank) {
        // Nothing to keep: a blank automatic file would only come back as an empty tab.
        DeleteAutomaticFile(tab.filename, m_settingsDir);
        return Outcome::Closed;
    } else if (tab.modified || !QFileInfo::exists(tab.filename)) {
        // The text is kept without asking; if it cannot be written the window stays open.
        if (!save(tab.filename))
            return Outcome::Cancelled;
    }
    if (!tab.textBlank)
        m_host.RecordOpenedFile(tab.tag, tab.filename);
    return Outcome::Closed;
}

bool TabCloser::moveToUserFile(const Tab& tab)
{
    const QString chosen = m_host.ChooseSaveFileName();
    if (chosen.isEmpty())
        return false;
    m_host.SetFilename(chosen);
    if (!save(chosen)) {
        // The text stays in the editor and, unless the chosen file is the same one, in its
        // automatic file too.
        m_host.SetFilename(tab.filename);
        return false;
    }
    if (QFileInfo(chosen).absoluteFilePath() != QFileInfo(tab.filename).absoluteFilePath())
        DeleteAutomaticFile(tab.filename, m_settingsDir);
    if (isUserFile(chosen))
        m_host.MoveToRecentTop(chosen);
    return true;
}

TabCloser::Outcome TabCloser::closeOne(const Tab& tab)
{
    const bool user = isUserFile(tab.filename);
    if (tab.modified || (!user && !tab.textBlank)) {
        const QString shown = user ? QDir::toNativeSeparators(tab.filename)
                                   : QFileInfo(tab.filename).fileName();
        switch (m_host.Ask(SaveChangesQuestion(shown))) {
        case Cancel:
            return Outcome::Cancelled;
        case Yes:
            if (user) {
                if (!save(tab.filename))
                    return Outcome::Cancelled;
                break;
            }
            return moveToUserFile(tab) ? Outcome::Closed : Outcome::Cancelled;
        case No:
            if (!user)
                DeleteAutomaticFile(tab.filename, m_settingsDir);
            break;
        }
    } else if (!user) {
        // A blank automatic tab: its file, if any, holds nothing worth keeping.
        DeleteAutomaticFile(tab.filename, m_settingsDir);
    }
    if (user)
        m_host.MoveToRecentTop(tab.filename);
    return Outcome::Closed;
}
