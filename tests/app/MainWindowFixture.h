#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "TestEnv.h"
#include "app/TfrmSKVO.h"
#include "datamodule/TDM.h"

// A main window on an isolated settings directory; Restart() closes it (the closing protocol
// runs) and starts the next one on the same directory.
struct MainWindowFixture : ::testing::Test {
    IsolatedSettings iso;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TfrmSKVO> w;
    QStringList startErrors;

    void SetUp() override { Start(); }
    void TearDown() override
    {
        if (w)
            w->close();
        w.reset();
        dm.reset();
    }
    void Start()
    {
        dm = std::make_unique<TDM>(TDM::Environment{binDir(), [this](const QString& m) { startErrors << m; }});
        ASSERT_TRUE(dm->DataModuleCreate());
        w = std::make_unique<TfrmSKVO>(*dm);
    }
    // Closes the window as the user would; false when it refused.
    bool CloseWindow()
    {
        const bool closed = w->close();
        if (closed) {
            w.reset();
            dm.reset();
        }
        return closed;
    }
    void Restart()
    {
        ASSERT_TRUE(CloseWindow());
        Start();
    }
    void Show()
    {
        w->show();
        QApplication::processEvents();
    }
};
