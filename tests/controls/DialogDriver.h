#pragma once

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// Runs `action` from inside the modal loop of the first dialog that `matches` as soon as it is
// shown and is the active modal window. The action must close the dialog; if it does not, the
// test fails and the dialog is closed with result -1 so that the test cannot hang.
inline void whenModal(std::function<bool(QDialog*)> matches, std::function<void(QDialog*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, matches, action] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || QApplication::activeWindow() != dialog ||
            !matches(dialog))
            return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            dialog->done(-1);
        }
    });
    timer->start();
}

inline void whenShown(QDialog* dialog, std::function<void()> action)
{
    whenModal([dialog](QDialog* d) { return d == dialog; }, [action](QDialog*) { action(); });
}

// A key typed by the user: sent to the widget that has the keyboard focus.
inline void typeKey(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
    QTest::keyClick(target, key, modifiers);
}

// Saves a picture for a person to look at when SKARVO_SHOT_DIR is set.
inline void keepShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("SKARVO_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(dir + "/" + name + ".png");
}
