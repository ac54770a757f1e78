// Program entry: the command line chooses the windowed program or the console script runner.
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "app/TfrmLogo.h"
#include "app/TSkarvoApplication.h"
#include "app/TfrmSKVO.h"
#include "datamodule/CommandLine.h"
#include "datamodule/ConsoleRoad.h"
#include "datamodule/FormatCommand.h"
#include "datamodule/InstanceLock.h"
#include "datamodule/SettingsDir.h"
#include "datamodule/ShippedFiles.h"
#include "datamodule/TDM.h"

namespace {

// Converts each argv entry with the local 8-bit encoding, so the list has argc entries, including
// the program path.
QStringList processArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void showErrorDialog(const QString& message)
{
    QMessageBox::critical(nullptr, ApplicationTitle(), message, QMessageBox::Ok);
}

// A console-only application with no GUI, reading and writing text streams on stdin and stdout;
// the exit code is whatever RunConsoleRoad returns.
int runConsole(int argc, char** argv, const CommandLine& cl)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(SKARVO_VERSION));
    QTextStream out(stdout);
    QTextStream in(stdin);
    return RunConsoleRoad(cl, out, in);
}

// stdout and stdin are opened as raw QFile devices, while stderr gets a text stream; the exit code
// comes from RunFormatCommand.
int runFormat(int argc, char** argv, const CommandLine& cl)
{
    QCoreApplication app(argc, argv);
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    QTextStream err(stderr);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    return RunFormatCommand(cl, out, err, in);
}

// The steps run in this order: settings folder, instance lock, optional splash, data module, main
// window; a failure before the window shows an error and returns 1.
int runWindowed(int argc, char** argv, const CommandLine& cl)
{
    TSkarvoApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(SKARVO_VERSION));
    QApplication::setApplicationDisplayName(ApplicationTitle());

    // One windowed program per settings folder: a later start hands its file to the first.
    InstanceLock instance;
    QString settingsDir;
    try {
        // The lock is keyed on this folder, so it must exist first; a SettingsDirError ends
        // start-up with exit code 1.
        settingsDir = ForceSettingsDir(ApplicationTitle());
    } catch (const SettingsDirError& e) {
        showErrorDialog(e.message());
        return 1;
    }
    QStringList files;
    // The path is made absolute so the first instance can open it even when its working directory
    // differs.
    if (!cl.startupFile.isEmpty())
        files << QFileInfo(cl.startupFile).absoluteFilePath();
    // HandedOver exits with 0 after a note on stderr, and Refused exits with 1; First and Unlocked
    // both continue start-up.
    switch (instance.acquire(settingsDir, files)) {
    case InstanceLock::Outcome::HandedOver:
        std::fprintf(stderr, "%s is already running on this settings folder; %s\n",
                     qPrintable(ApplicationTitle()),
                     files.isEmpty() ? "its window was brought to the front"
                                     : "the file was opened there");
        return 0;
    case InstanceLock::Outcome::Refused:
        showErrorDialog(instance.message());
        return 1;
    case InstanceLock::Outcome::First:
    case InstanceLock::Outcome::Unlocked:
        break;
    }

    std::unique_ptr<TfrmLogo> splash;
    if (cl.showSplash) {
        splash = std::make_unique<TfrmLogo>();
        splash->show();
        // Lets the splash paint before the slow data-module creation blocks the event loop.
        QCoreApplication::processEvents();
    }
    // With a splash showing, start-up errors go through its StepAsideFor wrapper; otherwise they
    // go straight to the dialog.
    const std::function<void(const QString&)> showStartError =
        splash ? splash->StepAsideFor(showErrorDialog) : std::function<void(const QString&)>(showErrorDialog);

    // The data module gets the shipped-files folder next to the executable and the error callback;
    // a false DataModuleCreate or a SettingsDirError exits with 1.
    TDM dm({ShippedFilesDir(QCoreApplication::applicationDirPath()), showStartError});
    try {
        if (!dm.DataModuleCreate())
            return 1;
    } catch (const SettingsDirError& e) {
        showStartError(e.message());
        return 1;
    }

    TfrmSKVO window(dm, nullptr, splash.get());
    // Files handed over by later starts open in this window.
    QObject::connect(&instance, &InstanceLock::filesReceived, &window, &TfrmSKVO::OpenFilesFromAnotherStart);
    window.SetStartUpFile(cl.startupFile);
    window.StartUpdateCheck();
    // The splash is destroyed after the window has been built with it, and before the window is
    // shown.
    splash.reset();
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = processArguments(argc, argv);
    const CommandLine cl =
        ParseCommandLine(args, [](const QString& path) { return QFileInfo(path).isFile(); });
    // runScript is checked before formatSql, so the script runner wins when both are set.
    if (cl.runScript)
        return runConsole(argc, argv, cl);
    if (cl.formatSql)
        return runFormat(argc, argv, cl);
    return runWindowed(argc, argv, cl);
}
