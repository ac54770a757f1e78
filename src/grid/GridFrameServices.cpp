/*
 * Implements the plain modal file dialogs that GridFrameServices falls back to. Each builds a
 * QFileDialog over `parent`, runs it with exec() and returns the first selected path, or an empty
 * string when the dialog is cancelled or returns no file.
 */
#include "GridFrameServices.h"

#include <QFileDialog>


QString GridFrameServices::SaveFileDialog(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                          const QString& proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString GridFrameServices::OpenFileDialog(QWidget* parent, const QString& filter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}
