// What Esc, the close box and Enter on a focused Cancel button do in each
// fixed dialog, driven with key events on the offscreen platform.

#include "logedit/TForm2Log.h"
#include "logedit/TFormAD2Log.h"
#include "logedit/TFormAct2Log.h"
#include "p3link/LoginDialog.h"
#include "p3link/ProjectPickers.h"
#include "store/DataFieldList.h"
#include "support/ChildWidget.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using orvane::testing::childNamed;

namespace {

enum class Action { Escape, CloseBox, EnterOnCancel };

struct DialogUnderTest {
    std::unique_ptr<QDialog> dialog;
    QString cancelName;
};

DialogUnderTest createDialog(const QString& name, orvane::store::DataFieldList& fields)
{
    using namespace orvane;
    if (name == "TForm2Log")
        return {std::make_unique<logedit::TForm2Log>(), "CancelBtn"};
    if (name == "TFormAct2Log")
        return {std::make_unique<logedit::TFormAct2Log>(), "CancelBtn"};
    if (name == "TFormAD2Log")
        return {std::make_unique<logedit::TFormAD2Log>(fields), "CancelBtn"};
    if (name == "TP3OpenDlg")
        return {std::make_unique<p3link::TP3OpenDlg>(), "bCancel"};
    if (name == "TFilterDlg")
        return {std::make_unique<p3link::TFilterDlg>(), "bCancel"};
    return {std::make_unique<p3link::TLoginDlg>(), "bCancel"};
}

} // namespace

class FixedDialogKeysTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("outcome"); // "open", "accepted" or "rejected"
        const struct {
            const char* dialog;
            const char* escape;
            const char* closeBox;
            const char* enterOnCancel;
        } cases[] = {
            // The bulk-command dialogs with numbers end only through their buttons.
            {"TForm2Log", "open", "open", "rejected"},
            {"TFormAct2Log", "open", "open", "rejected"},
            {"TFormAD2Log", "rejected", "rejected", "rejected"},
            // The project picker ignores Esc; Enter always means Ok in the
            // pickers and the login.
            {"TP3OpenDlg", "open", "rejected", "accepted"},
            {"TFilterDlg", "rejected", "rejected", "accepted"},
            {"TLoginDlg", "rejected", "rejected", "accepted"},
        };
        for (const auto& c : cases) {
            QTest::addRow("%s Esc", c.dialog) << c.dialog << int(Action::Escape) << c.escape;
            QTest::addRow("%s close box", c.dialog) << c.dialog << int(Action::CloseBox) << c.closeBox;
            QTest::addRow("%s Enter on Cancel", c.dialog) << c.dialog << int(Action::EnterOnCancel) << c.enterOnCancel;
        }
    }

    void keys()
    {
        QFETCH(QString, dialog);
        QFETCH(int, action);
        QFETCH(QString, outcome);
        orvane::store::DataFieldList fields;
        DialogUnderTest underTest = createDialog(dialog, fields);
        QDialog& shown = *underTest.dialog;
        bool stayedOpen = false;
        QTimer::singleShot(0, &shown, [&] {
            auto* cancel = childNamed<QPushButton>(&shown, underTest.cancelName);
            switch (Action(action)) {
            case Action::Escape: QTest::keyClick(&shown, Qt::Key_Escape); break;
            case Action::CloseBox: shown.close(); break;
            case Action::EnterOnCancel:
                cancel->setFocus();
                QTest::keyClick(cancel, Qt::Key_Return);
                break;
            }
            stayedOpen = shown.isVisible();
            if (stayedOpen)
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        const int result = shown.exec();
        const QString seen = stayedOpen                    ? QStringLiteral("open")
                             : result == QDialog::Accepted ? QStringLiteral("accepted")
                                                           : QStringLiteral("rejected");
        QCOMPARE(seen, outcome);
    }
};

QTEST_MAIN(FixedDialogKeysTest)
#include "FixedDialogKeysTest.moc"
