#pragma once

#include <QString>

#include "db/Result.h"

// The questions and file work of closing one SQL tab, without the widgets: the tab's frame, its
// window and the user answer through a TabCloseHost.
class TabCloser {
public:
    enum Answer { Yes, No, Cancel };
    // What became of the tab.
    enum class Outcome { Closed, Cancelled };

    // What closing asks of the tab, its window and the user.
    class Host {
    public:
        virtual ~Host() = default;
        // Asks `question` with Yes, No and Cancel (Yes focused).
        virtual Answer Ask(const QString& question) = 0;
        // The save dialog proposing the tab's caption; empty when cancelled.
        virtual QString ChooseSaveFileName() = 0;
        // Makes `path` the tab's file (a user file when it lies outside the settings directory).
        virtual void SetFilename(const QString& path) = 0;
        // Writes the editor's text to the tab's file and marks the tab saved.
        virtual db::Result<> SaveFile() = 0;
        // Records the tab in "OpenedFiles" so that it is reopened at the next start.
        virtual void RecordOpenedFile(int tag, const QString& path) = 0;
        // Moves a user file to the top of the recent-files list.
        virtual void MoveToRecentTop(const QString& path) = 0;
        // Tells the user that a file could not be written (the tab stays open).
        virtual void ReportSaveError(const QString& path, const QString& error) = 0;
    };

    struct Tab {
        int tag = 0;
        QString filename;       // the tab's file (automatic or user)
        bool modified = false;  // unsaved changes
        bool textBlank = true;  // the editor's text is empty after trimming
    };

    TabCloser(Host& host, QString settingsDir) : m_host(host), m_settingsDir(std::move(settingsDir)) {}

    // Closes `tab` for the application's exit (`closingApp`) or alone. The close is cancelled
    // when the user chose Cancel, cancelled the save dialog, or a file the text was going to be
    // kept in could not be written; nothing is deleted then.
    Outcome Close(const Tab& tab, bool closingApp);

    // "Do you want to save changes to "<name>"?"
    static QString SaveChangesQuestion(const QString& shownName);

private:
    Outcome closeForExit(const Tab& tab);
    Outcome closeOne(const Tab& tab);
    // Save dialog, then the text goes to the chosen file and the automatic file is deleted.
    // False when cancelled or not written.
    bool moveToUserFile(const Tab& tab);
    bool save(const QString& path);
    bool isUserFile(const QString& path) const;

    Host& m_host;
    QString m_settingsDir;
};
