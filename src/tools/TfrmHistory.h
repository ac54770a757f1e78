#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class HistoryListModel;
class RunHistory;

// The "History" window: the runs of every tab, newest first, with a filter (plain text or a
// regular expression, as the tree's filter), a connection filter and a preview of the chosen
// run's text, which opens in a new tab or goes in at the caret of the current one.
class TfrmHistory : public QWidget {
    Q_OBJECT
public:
    TfrmHistory(std::shared_ptr<RunHistory> history, QWidget* parent);

    // Reads the store again (what the runs wrote so far included) and applies the filter.
    void Reload();

    // A run's text for a new tab on its database path.
    std::function<void(const QString& path, const QString& text)> OpenInNewTab;
    // A run's text at the caret of the current tab.
    std::function<void(const QString& text)> InsertAtCaret;

    HistoryListModel* model() const { return m_model; }

private:
    void ApplyFilter();
    QString ChosenText() const;
    QString ChosenPath() const;
    void UpdateButtons();

    std::shared_ptr<RunHistory> m_history;
    HistoryListModel* m_model;
    QLineEdit* edFilter;
    QCheckBox* cbRegex;
    QComboBox* cbConnection;
    QTableView* tvRuns;
    QPlainTextEdit* mPreview;
    QPushButton* btOpen;
    QPushButton* btInsert;
    QLabel* lbCount;
    QTimer* m_filterTimer;
};
