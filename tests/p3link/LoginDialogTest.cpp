// TLoginDlg on the offscreen platform: its layout, its keys, and a sign-in
// driven through the real dialog against the simulated P3 server.

#include "../support/ChildWidget.h"
#include "../support/SampleProjects.h"

#include "p3link/LoginDialog.h"
#include "p3sim/Server.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace orvane;
using namespace orvane::p3link;
using orvane::testing::childNamed;
namespace m = orvane::p3link::member;

class LoginDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layout();
    void keys_data();
    void keys();
    void centredOnScreen();
    void signInThroughTheDialog();
    void cancelInTheDialog();
    void typingReplacesARememberedPassword_data();
    void typingReplacesARememberedPassword();

private:
    // Runs the import's sign-in, answering the dialog with answer (or
    // cancelling it when answer is empty). Returns the error text.
    QString runImportSignIn(P3Credentials& credentials, const std::optional<P3Credentials>& answer,
                            P3Credentials* shown);

    std::unique_ptr<QTemporaryDir> m_dir;
    P3Object m_session;
};

void LoginDialogTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString projects = m_dir->filePath(QStringLiteral("projects"));
    QVERIFY(orvane::testing::copyFolder(orvane::testing::kSampleProjects, projects));
    p3sim::control().reset();
    p3sim::control().settings = p3sim::Settings{};
    p3sim::control().settings.projectsFolder = projects;
    p3sim::control().recordCalls = true;
    m_session.reset();
}

void LoginDialogTest::cleanup()
{
    m_session.reset();
    p3sim::control().reset();
}

void LoginDialogTest::layout()
{
    TLoginDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("P3 Login"));
    QCOMPARE(dlg.size(), QSize(172, 135));
    QCOMPARE(dlg.minimumSize(), QSize(172, 135));
    QCOMPARE(dlg.maximumSize(), QSize(172, 135));

    // As the user sees it: laid out once shown.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* userName = childNamed<QLineEdit>(&dlg, "eUserName");
    auto* password = childNamed<QLineEdit>(&dlg, "ePasswd");
    auto* ok = childNamed<QPushButton>(&dlg, "bOk");
    auto* cancel = childNamed<QPushButton>(&dlg, "bCancel");
    QCOMPARE(childNamed<QLabel>(&dlg, "lUserName")->text(), QStringLiteral("Enter username"));
    QCOMPARE(childNamed<QLabel>(&dlg, "lUserName")->pos(), QPoint(8, 8));
    QCOMPARE(userName->geometry().topLeft(), QPoint(8, 24));
    QCOMPARE(userName->width(), 153);
    QCOMPARE(childNamed<QLabel>(&dlg, "lPasswd")->text(), QStringLiteral("Enter password:"));
    QCOMPARE(childNamed<QLabel>(&dlg, "lPasswd")->pos(), QPoint(8, 49));
    QCOMPARE(password->geometry().topLeft(), QPoint(8, 67));
    QCOMPARE(password->width(), 153);
    // The buttons side by side under the boxes, from their left edge.
    QCOMPARE(ok->geometry(), QRect(8, 99, 75, 25));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
    QCOMPARE(cancel->geometry(), QRect(88, 99, 75, 25));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

    // Password shown as stars.
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));
    QTest::keyClicks(password, QStringLiteral("abc"));
    QCOMPARE(password->displayText(), QStringLiteral("***"));

    // Tab order: user name, password, then the buttons.
    dlg.activateWindow();
    userName->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(userName));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(password));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
}

void LoginDialogTest::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter is OK") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Esc is Cancel") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void LoginDialogTest::keys()
{
    QFETCH(int, key);
    QFETCH(int, result);
    TLoginDlg dlg;
    QTimer::singleShot(0, &dlg, [&] { QTest::keyClick(childNamed<QLineEdit>(&dlg, "ePasswd"), Qt::Key(key)); });
    QCOMPARE(dlg.exec(), result);
}

void LoginDialogTest::centredOnScreen()
{
    TLoginDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint screenCentre = dlg.screen()->availableGeometry().center();
    const QPoint dialogCentre = dlg.frameGeometry().center();
    QVERIFY2((screenCentre - dialogCentre).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                                                                                  .arg(screenCentre.x())
                                                                                  .arg(screenCentre.y())
                                                                                  .arg(dialogCentre.x())
                                                                                  .arg(dialogCentre.y())));
}

QString LoginDialogTest::runImportSignIn(P3Credentials& credentials, const std::optional<P3Credentials>& answer,
                                         P3Credentials* shown)
{
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TLoginDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        *shown = dlg->entries();
        if (answer) {
            childNamed<QLineEdit>(dlg, "eUserName")->clear();
            childNamed<QLineEdit>(dlg, "ePasswd")->clear();
            QTest::keyClicks(childNamed<QLineEdit>(dlg, "eUserName"), answer->user);
            QTest::keyClicks(childNamed<QLineEdit>(dlg, "ePasswd"), answer->password);
            QTest::mouseClick(childNamed<QPushButton>(dlg, "bOk"), Qt::LeftButton);
        } else {
            QTest::mouseClick(childNamed<QPushButton>(dlg, "bCancel"), Qt::LeftButton);
        }
    });
    DialogLoginPrompt prompt;
    try {
        runWithSession(m_session, SignInVariant::DialogCancelSkips, credentials, &prompt,
                       [this] { m_session.object(m::ProjectAbstracts); });
    } catch (const OrvaneError& e) {
        return e.message();
    }
    return QString();
}

void LoginDialogTest::signInThroughTheDialog()
{
    P3Credentials credentials{QStringLiteral("PLANNER"), QStringLiteral("OLD")};
    P3Credentials shown;
    QCOMPARE(runImportSignIn(credentials, P3Credentials{"planner", "schedule"}, &shown), QString());
    QCOMPARE(shown.user, QStringLiteral("PLANNER"));
    QCOMPARE(shown.password, QStringLiteral("OLD"));
    QCOMPARE(credentials.user, QStringLiteral("PLANNER"));
    QCOMPARE(credentials.password, QStringLiteral("SCHEDULE"));
    QCOMPARE(p3sim::control().callLines().first(), QStringLiteral("Session.CurrentUser()"));
    QCOMPARE(p3sim::control().callCount(QStringLiteral("Login")), 1);
    QCOMPARE(p3sim::control().callCount(QStringLiteral("Logout")), 1);
    QVERIFY(m_session.isNull());
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TLoginDlg*>(w)); // destroyed after use
}

void LoginDialogTest::cancelInTheDialog()
{
    P3Credentials credentials{QStringLiteral("PLANNER"), QStringLiteral("SCHEDULE")};
    P3Credentials shown;
    QCOMPARE(runImportSignIn(credentials, std::nullopt, &shown),
             QStringLiteral("No user is signed in to P3. Log in before listing or opening projects."));
    QCOMPARE(shown.password, QStringLiteral("SCHEDULE"));
    QCOMPARE(p3sim::control().callCount(QStringLiteral("Login")), 0);
    QCOMPARE(p3sim::control().callCount(QStringLiteral("Logout")), 1);
    QVERIFY(m_session.isNull());
}

QTEST_MAIN(LoginDialogTest)
#include "LoginDialogTest.moc"

void LoginDialogTest::typingReplacesARememberedPassword_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("click") << true;
    QTest::newRow("Tab") << false;
}

// The dialog shown again in a run holds the password given before; the
// user clicks into the box (or tabs to it) and types the right one.
void LoginDialogTest::typingReplacesARememberedPassword()
{
    QFETCH(bool, byClick);
    TLoginDlg dlg;
    dlg.setEntries({QStringLiteral("PLANNER"), QStringLiteral("WRONG")});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.activateWindow();
    QTRY_VERIFY(childNamed<QLineEdit>(&dlg, "eUserName")->hasFocus());
    if (byClick)
        QTest::mouseClick(childNamed<QLineEdit>(&dlg, "ePasswd"), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    else
        QTest::keyClick(childNamed<QLineEdit>(&dlg, "eUserName"), Qt::Key_Tab);
    QTRY_VERIFY(childNamed<QLineEdit>(&dlg, "ePasswd")->hasFocus());
    QTest::keyClicks(childNamed<QLineEdit>(&dlg, "ePasswd"), QStringLiteral("SCHEDULE"));
    QCOMPARE(dlg.entries().password, QStringLiteral("SCHEDULE"));
    QCOMPARE(dlg.entries().user, QStringLiteral("PLANNER"));
}
