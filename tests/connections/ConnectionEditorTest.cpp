// The connection editor driven with real events.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "../db/SilentServer.h"
#include "EditorFixture.h"
#include "connections/TSshTunnelGroup.h"
#include "controls/HostKeyQuestion.h"
#include "controls/TQoMemo.h"
#include "datamodule/TTreeItem.h"
#include "controls/TRunningBar.h"

namespace {
// Two SQLite definitions in connection-file form; because "Other" already exists, saving a new
// connection under that name brings up the overwrite question.
const QByteArray kTwo = "[Demo]\nDriverID=SQLite\nDatabase=demo.db\n\n[Other]\nDriverID=SQLite\nDatabase=other.db\n";
}

TEST(ConnectionEditor, NewConnectionRulesAndOverwriteQuestion)
{
    EditorEnv e(kTwo);
    e.show(atAdd);
    EXPECT_EQ(e.editor->windowTitle(), "New Connection");
    EXPECT_EQ(e.editor->edServer->text(), "localhost");
    EXPECT_EQ(e.editor->cbDriver->currentIndex(), -1);
    // The bracketed definition name is listed ahead of the plain driver names.
    EXPECT_EQ(e.editor->cbDriver->itemText(0), "[SQLite_Demo]") << "driver definitions come first";
    EXPECT_FALSE(e.editor->acTestConn->isEnabled()) << "no driver chosen";

    QTest::keyClicks(e.editor->edName, "a>b");
    // Typing drops the '>' character; the tree paths used below join names with " > ".
    EXPECT_EQ(e.editor->edName->text(), "ab");

    // Every message box raised while this object lives is answered with No, and its text is
    // appended to asked in order.
    Answers no(mrNo);
    // Validation keeps the dialog open.
    e.editor->edName->setText("   ");
    // The checks come in a fixed order: empty name first, then the missing driver, then the
    // existing name, one message per click.
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_EQ(no.asked.value(0), "Connection name cannot be empty");
    EXPECT_EQ(e.editor->edName->text(), "") << "trimmed back into the field";
    // The surrounding spaces are trimmed, so the name matches the existing "Other" section.
    e.editor->edName->setText(" Other ");
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_EQ(no.asked.value(1), "Please select a driver");
    e.choose("[SQLite_Demo]");
    EXPECT_TRUE(e.editor->acTestConn->isEnabled());
    const QString before = e.connectionsFile();
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_EQ(no.asked.value(2), "Connection \"Other\" already exists. Do you want to overwrite it?");
    EXPECT_TRUE(e.editor->isVisible());
    // Answering No leaves the file untouched and the dialog open with the trimmed name.
    EXPECT_EQ(e.connectionsFile(), before) << "nothing written after No";
    EXPECT_EQ(e.editor->edName->text(), "Other");
}

TEST(ConnectionEditor, ParameterBoxShowsTheKeysOfTheChosenDriver)
{
    EditorEnv e(kTwo);
    e.show(atAdd);
    EXPECT_EQ(e.editor->memParams->placeholderText(), "") << "no driver chosen";
    struct Case {
        const char* choice;
        QStringList keys;
    };
    // Each case lists the key prefixes that the placeholder must contain for that driver; a prefix
    // match lets a line carry a value or hint after the key.
    for (const Case& c : {Case{"PostgreSQL", {"Port=5432", "Database=", "sslmode=", "sslrootcert=", "sslcert=", "sslkey="}},
                          Case{"MySQL", {"Port=3306", "Database=", "TLSCA=", "TLSCert=", "TLSKey=", "TLSVerifyServerCert="}},
                          Case{"Firebird", {"Database=", "Port=3050"}}, Case{"MS SQL Server", {"Port=1433", "ODBCDriver="}},
                          Case{"[SQLite_Demo]", {"Database=", "OpenMode="}}}) {
        e.choose(c.choice);
        const QStringList lines = e.editor->memParams->placeholderText().split('\n');
        for (const QString& key : c.keys)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(key); }))
                << c.choice << ": " << key.toStdString();
    }
    EXPECT_EQ(e.editor->memParams->toPlainText(), "") << "a placeholder is no text";
}

TEST(ConnectionEditor, SavingWritesDefinitionAndTreeRows)
{
    EditorEnv e(kTwo);
    // A database row under Demo at level 2, used later to show that editing Demo removes loaded
    // databases.
    e.dm->AppendRecordToTree({"demo.db", "SQLite > Demo > demo.db", true, TreeType::Database, 2, false, {}});
    e.show(atAdd);
    e.editor->edName->setText("New'One");
    e.choose("PostgreSQL");
    e.editor->edUser->setText("  bob ");
    e.editor->edPassword->setText(" pw ");
    // Blank and whitespace-only lines are dropped, and each line splits at its first '=', so
    // "Database=x=y" stores "x=y".
    e.editor->memParams->setPlainText("Port=5433\n\nApplicationName=Tool\n   \nDatabase=x=y");
    Answers yes(mrYes);
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_TRUE(yes.asked.isEmpty()) << yes.asked.join("; ").toStdString();
    EXPECT_FALSE(e.editor->isVisible());
    // The user name is trimmed but the password keeps its spaces; PostgreSQL is stored with the
    // driver id "PG", and the default server "localhost" is written out.
    EXPECT_EQ(e.dm->FConnDefsINI().values("New'One"),
              (QList<QPair<QString, QString>>{{"DriverID", "PG"}, {"Server", "localhost"}, {"User_Name", "bob"},
                                               {"Password", " pw "}, {"Port", "5433"},
                                               {"ApplicationName", "Tool"}, {"Database", "x=y"}}));
    EXPECT_TRUE(e.connectionsFile().contains("[New'One]"));
    EXPECT_TRUE(e.dm->FDManager().connectionDefinition("New'One").has_value()) << "the manager was reloaded";
    // Saving adds both the driver node and the connection node to the tree, and the host is asked
    // to locate the new node.
    EXPECT_TRUE(e.dm->FindTreeId("PostgreSQL").value());
    EXPECT_TRUE(e.dm->FindTreeId("PostgreSQL > New'One").value());
    EXPECT_EQ(e.host.located, QStringList{"PostgreSQL > New'One"});

    // Editing without renaming asks nothing, replaces the section and re-creates the node.
    e.host.item = TTreeItem::FromRow("SQLite > Demo > demo.db", "demo.db", {}, 2, 2);
    e.show(atEdit);
    EXPECT_EQ(e.editor->windowTitle(), "Edit Connection: Demo");
    EXPECT_EQ(e.editor->edName->text(), "Demo");
    EXPECT_EQ(e.editor->cbDriver->currentText(), "SQLite");
    EXPECT_EQ(e.editor->memParams->toPlainText(), "Database=demo.db");
    e.editor->edServer->setText("host2");
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_TRUE(yes.asked.isEmpty());
    EXPECT_EQ(e.dm->FConnDefsINI().readString("Demo", "Server"), "host2");
    EXPECT_EQ(e.dm->FConnDefsINI().readString("Demo", "Database"), "demo.db");
    EXPECT_TRUE(e.dm->FindTreeId("SQLite > Demo").value());
    // Re-creating the connection node removes its child database rows.
    EXPECT_FALSE(e.dm->FindTreeId("SQLite > Demo > demo.db").value()) << "loaded databases are gone until a refresh";
    // The section is replaced, not appended a second time.
    EXPECT_EQ(e.dm->FConnDefsINI().sections().count("Demo"), 1);
}

TEST(ConnectionEditor, RefusedWhileQueryRuns)
{
    EditorEnv e(kTwo);
    // Only a tab flagged true counts as running, so only "Query1" is named in the warning.
    e.host.tabs = {{"Query1", true}, {"Query2", false}};
    e.show(atAdd);
    e.editor->edName->setText("Third");
    e.choose("SQLite");
    Answers ok(mrOk);
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_EQ(ok.asked, QStringList{"Cannot change driver settings while an SQL query is running (tab \"Query1\"). "
                                    "Please wait until it is finished."});
    EXPECT_EQ(ok.kinds, QList<int>{mtWarning});
    EXPECT_TRUE(e.editor->isVisible());
    EXPECT_FALSE(e.dm->FConnDefsINI().sectionExists("Third"));
    e.host.tabs.clear();
    // With no running tab, a busy host refuses the save with a different message.
    e.host.busy = true;
    QTest::mouseClick(e.editor->btOK, Qt::LeftButton);
    EXPECT_TRUE(ok.asked.last().startsWith("Cannot change drivers settings while the DB tree updating is in progress."));
    EXPECT_TRUE(e.editor->isVisible());
}

TEST(ConnectionEditor, TestAgainstClosedPortShowsCleanError)
{
    EditorEnv e(kTwo);
    e.show(atAdd);
    e.choose("PostgreSQL");
    e.editor->edServer->setText("127.0.0.1");
    e.editor->edUser->setText("postgres");
    // Nothing listens on the closed port, and ConnectTimeout=3 keeps the failure well inside the
    // 15-second wait.
    e.editor->memParams->setPlainText(QString("Port=%1\nConnectTimeout=3").arg(closedPort()));
    Answers ok(mrOk);
    QSignalSpy finished(e.editor.get(), &TfrmConnection::TestFinished);
    QTest::mouseClick(e.editor->btTestConn, Qt::LeftButton);
    EXPECT_TRUE(e.editor->FConnectionInProgress);
    EXPECT_TRUE(e.editor->loTreePB->isVisible());
    EXPECT_FALSE(e.editor->acTestConn->isEnabled());
    // Cancelling while the test runs does not close the dialog.
    e.editor->reject();
    EXPECT_TRUE(e.editor->isVisible()) << "a running test holds the dialog open";
    ASSERT_TRUE(finished.wait(15000));
    // The first argument of TestFinished tells whether the test succeeded.
    EXPECT_FALSE(finished[0][0].toBool());
    ASSERT_EQ(ok.asked.size(), 1);
    EXPECT_EQ(ok.kinds[0], mtError);
    // The error text shown to the user carries no driver-layer tags.
    EXPECT_FALSE(ok.asked[0].contains("[FireDAC]") || ok.asked[0].contains("[Phys]"));
    EXPECT_FALSE(ok.asked[0].isEmpty());
    EXPECT_FALSE(e.editor->loTreePB->isVisible());
    EXPECT_TRUE(e.editor->acTestConn->isEnabled());
}

TEST(ConnectionEditor, TestOfSqliteReportsVersions)
{
    EditorEnv e(kTwo);
    e.show(atAdd);
    e.choose("SQLite");
    // An in-memory SQLite database needs no file, and both the client and server versions start
    // with "3.".
    e.editor->memParams->setPlainText("Database=:memory:");
    Answers ok(mrOk);
    QSignalSpy finished(e.editor.get(), &TfrmConnection::TestFinished);
    e.editor->acTestConn->trigger();
    ASSERT_TRUE(finished.wait(15000));
    ASSERT_EQ(ok.asked.size(), 1);
    EXPECT_TRUE(finished[0][0].toBool()) << ok.asked[0].toStdString();
    EXPECT_TRUE(ok.asked[0].startsWith("Connection successful!\r\nClient version: 3."));
    EXPECT_TRUE(ok.asked[0].contains("\r\nServer version: 3."));
    EXPECT_EQ(ok.kinds[0], mtInformation);
}

// Test Connection says whether the link is encrypted, and a wrong password never shows.
TEST(ConnectionEditor, TestReportsEncryptionAndHidesThePassword)
{
    const TestServer pg = testServer("postgres");
    const QString ca = testServer("tls").value("ca");
    // The test is skipped when the external test servers are not running.
    if (!pg.started || ca.isEmpty())
        GTEST_SKIP() << "the test servers do not run; start them with scripts/test-servers start";
    EditorEnv e(kTwo);
    e.show(atAdd);
    e.choose("PostgreSQL");
    e.editor->edServer->setText(pg.host);
    e.editor->edUser->setText(pg.user);
    struct Case {
        QString password, params, expected;
        bool ok;
    };
    // The cases are verified TLS against the test CA, an unencrypted link, and a wrong password;
    // the distinctive password must never appear in any message.
    const Case cases[] = {
        {pg.password, "sslmode=verify-full\nsslrootcert=" + ca, "\r\nEncrypted: yes (TLSv1", true},
        {pg.password, "sslmode=disable", "\r\nEncrypted: no", true},
        {"Distinctive-Pw-4711", "sslmode=disable", "password authentication failed", false},
    };
    for (const Case& c : cases) {
        e.editor->edPassword->setText(c.password);
        e.editor->memParams->setPlainText(QString("Port=%1\nDatabase=%2\n").arg(pg.port).arg(pg.database) + c.params);
        // A fresh Answers for each case means asked holds only this round's single result message.
        Answers ok(mrOk);
        QSignalSpy finished(e.editor.get(), &TfrmConnection::TestFinished);
        e.editor->acTestConn->trigger();
        ASSERT_TRUE(finished.wait(15000));
        ASSERT_EQ(ok.asked.size(), 1);
        EXPECT_EQ(finished[0][0].toBool(), c.ok) << ok.asked[0].toStdString();
        EXPECT_TRUE(ok.asked[0].contains(c.expected)) << ok.asked[0].toStdString();
        EXPECT_FALSE(ok.asked[0].contains("Distinctive-Pw")) << ok.asked[0].toStdString();
    }
}

// A connection through an SSH tunnel: the unknown host key is asked about once, the test names
// the tunnel, and the definition keeps the tunnel's keys.
TEST(ConnectionEditor, TestThroughAnSshTunnelAsksOnceAboutTheHostKeyAndSavesTheTunnel)
{
    const TestServer ssh = testServer("ssh");
    if (!ssh.started)
        GTEST_SKIP() << "the SSH test server does not run; start it with scripts/test-servers start";
    EditorEnv e(kTwo);
    // The host-key question goes through the message dialog, so Answers can accept it with Yes.
    e.dm->FDManager().setHostKeyQuestion(HostKeyQuestionInMessageDialog());
    e.show(atAdd);
    e.editor->edName->setText("Behind the bastion");
    e.choose("PostgreSQL");
    // isVisibleTo is used because the tunnel group's visibility is judged against the editor
    // itself; it appears once PostgreSQL is chosen.
    ASSERT_TRUE(e.editor->gbSshTunnel->isVisibleTo(e.editor.get()));
    e.editor->edServer->setText(ssh.value("dbhost"));
    e.editor->edUser->setText(ssh.value("tunneluser"));
    e.editor->edPassword->setText(ssh.value("tunnelpassword"));
    e.editor->memParams->setPlainText(QString("Port=%1\nDatabase=%2").arg(ssh.value("pgport"), ssh.value("database")));
    SshTunnelFields tunnel;
    tunnel.enabled = true;
    tunnel.host = ssh.host;
    tunnel.port = QString::number(ssh.port);
    tunnel.user = ssh.user;
    tunnel.keyFile = ssh.value("userkey");
    tunnel.keepAliveSeconds = 10;
    e.editor->gbSshTunnel->SetFields(tunnel);
    if (const QString shots = qEnvironmentVariable("SKARVO_SHOT_DIR"); !shots.isEmpty())
        e.editor->grab().save(shots + "/connection-editor-ssh.png");

    // The first round shows two messages, the host-key question and then the result; the second
    // shows only the result because the key was stored.
    for (int round = 0; round < 2; ++round) {
        Answers yes(mrYes);
        QSignalSpy finished(e.editor.get(), &TfrmConnection::TestFinished);
        e.editor->acTestConn->trigger();
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_TRUE(finished[0][0].toBool()) << yes.asked.join("\n").toStdString();
        ASSERT_EQ(yes.asked.size(), round == 0 ? 2 : 1) << "the host key is asked about once";
        if (round == 0) {
            EXPECT_EQ(yes.kinds[0], mtConfirmation);
            EXPECT_TRUE(yes.asked[0].contains(QString("The SSH server %1:%2 is not known yet").arg(ssh.host).arg(ssh.port)))
                << yes.asked[0].toStdString();
            EXPECT_TRUE(yes.asked[0].contains("SHA256:")) << yes.asked[0].toStdString();
        }
        EXPECT_TRUE(yes.asked.last().contains(QString("\r\nTunnel: SSH to %1:%2, key SHA256:").arg(ssh.host).arg(ssh.port)))
            << yes.asked.last().toStdString();
    }
    // The known-hosts file lives under the isolated root's .ssh folder.
    EXPECT_TRUE(QString::fromUtf8(readFile(e.iso.root() + "/.ssh/known_hosts")).contains(ssh.host))
        << "the accepted key is kept in the user's known-hosts file";

    Answers ok(mrOk);
    // Accepting saves the definition, and any message raised is answered with OK.
    e.editor->accept();
    const QString file = e.connectionsFile();
    for (const QString& line : QStringList{"SSHTunnel=True", "SSHHost=" + ssh.host, "SSHPort=" + QString::number(ssh.port),
                                           "SSHUser=" + ssh.user, "SSHAuth=KeyFile", "SSHKeyFile=" + ssh.value("userkey"),
                                           "SSHKeepAlive=10"})
        EXPECT_TRUE(file.contains(line)) << line.toStdString() << " in " << file.toStdString();
    // Editing it again shows the same tunnel.
    e.host.item.Connection = "Behind the bastion";
    e.editor->hide();
    e.show(atEdit);
    // The tunnel fields come back equal to those that were set.
    EXPECT_TRUE(e.editor->gbSshTunnel->Fields() == tunnel);
    EXPECT_FALSE(e.editor->memParams->toPlainText().contains("SSH")) << "the tunnel's keys are not parameter lines";
}
