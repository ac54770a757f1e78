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
    const QString error = m_host.SaveFile();
    if (error.isEmpty())
        return true;
    m_host.ReportSaveError(path, error);
    return false;
}

bool TabCloser::Close(const Tab& tab, bool closingApp)
{
    return closingApp ? closeForExit(tab) : closeOne(tab);
}

bool TabCloser::closeForExit(const Tab& tab)
{
    if (isUserFile(tab.filename)) {
        if (tab.modified) {
            switch (m_host.Ask(SaveChangesQuestion(QDir::toNativeSeparators(tab.filename)))) {
            case Cancel:
                return true;
            case Yes:
                if (!save(tab.filename))
                    return true;
                break;
            case No:
                break;
            }
        }
    } else if (tab.textBlank) {
        // Nothing to keep: a blank automatic file would only come back as an empty tab.
        DeleteAutomaticFile(tab.filename, m_settingsDir);
        return false;
    } else if (tab.modified || !QFileInfo::exists(tab.filename)) {
        // The text is kept without asking; if it cannot be written the window stays open.
        if (!save(tab.filename))
            return true;
    }
    if (!tab.textBlank)
        m_host.RecordOpenedFile(tab.tag, tab.filename);
    return false;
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

bool TabCloser::closeOne(const Tab& tab)
{
    const bool user = isUserFile(tab.filename);
    if (tab.modified || (!user && !tab.textBlank)) {
        const QString shown = user ? QDir::toNativeSeparators(tab.filename)
                                   : QFileInfo(tab.filename).fileName();
        switch (m_host.Ask(SaveChangesQuestion(shown))) {
        case Cancel:
            return true;
        case Yes:
            if (user) {
                if (!save(tab.filename))
                    return true;
                break;
            }
            return !moveToUserFile(tab);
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
    return false;
}
