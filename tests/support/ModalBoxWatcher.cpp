#include "support/ModalBoxWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>

#include <algorithm>

namespace orvane::testing {

namespace {

using shell::BoxKind;

// Often enough that a box costs a test next to no time.
constexpr std::chrono::milliseconds kLookInterval(5);

// The scrolling box the program shows for a long text instead of a
// QMessageBox.
bool isListBox(const QDialog* dialog) { return dialog->objectName() == QLatin1String("ListMessageBox"); }

bool isQuestion(const QMessageBox* box) { return box->button(QMessageBox::Yes) && box->button(QMessageBox::No); }

// Whether one of the box's pictures is the style's information icon, as the
// user would tell a notice from an error.
bool showsInformationIcon(const QDialog* box)
{
    const QStyle* style = box->style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    const QImage information =
        style->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, box).pixmap(size, size).toImage();
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
        const QPixmap shown = label->pixmap();
        return !shown.isNull() && shown.toImage() == information;
    });
}

BoxKind kindAsSeen(bool informationIcon, const QString& caption)
{
    if (informationIcon)
        return BoxKind::Information;
    return caption == QLatin1String("Error") ? BoxKind::ErrorList : BoxKind::Error;
}

SeenBox seenBox(const QDialog* dialog)
{
    const QString caption = dialog->windowTitle();
    if (auto* box = qobject_cast<const QMessageBox*>(dialog))
        return {kindAsSeen(box->icon() == QMessageBox::Information, caption), caption, box->text()};
    const auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("MessageText"));
    return {kindAsSeen(showsInformationIcon(dialog), caption), caption, text ? text->toPlainText() : QString()};
}

QAbstractButton* okButton(const QDialog* dialog)
{
    if (auto* box = qobject_cast<const QMessageBox*>(dialog))
        return box->button(QMessageBox::Ok);
    const auto* buttons = dialog->findChild<QDialogButtonBox*>();
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

} // namespace

ModalBoxWatcher::ModalBoxWatcher(std::chrono::milliseconds patience) : m_patience(patience)
{
    m_timer.setInterval(kLookInterval);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { look(); });
    m_timer.start();
}

QStringList ModalBoxWatcher::texts() const
{
    QStringList texts;
    for (const SeenBox& box : m_boxes)
        texts << box.text;
    return texts;
}

void ModalBoxWatcher::answerQuestions(std::initializer_list<bool> yes) { m_answers.insert(m_answers.end(), yes); }

void ModalBoxWatcher::clear()
{
    m_boxes.clear();
    m_questions.clear();
    m_answers.clear();
}

void ModalBoxWatcher::look()
{
    // onShown and a click may run an event loop of their own, in which the
    // timer fires again: the box in hand is not met twice.
    if (m_looking)
        return;
    m_looking = true;
    const auto lookedAt = qScopeGuard([this] { m_looking = false; });

    m_open.removeIf([](const Watched& watched) { return !watched.box || !watched.box->isVisible(); });
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !(qobject_cast<QMessageBox*>(dialog) || isListBox(dialog)))
        return;
    const auto known =
        std::find_if(m_open.begin(), m_open.end(), [dialog](const Watched& watched) { return watched.box == dialog; });
    if (known == m_open.end()) {
        Watched seen{dialog, {}};
        seen.since.start();
        m_open.append(seen);
        meet(dialog);
    } else if (known->since.elapsed() > m_patience.count()) {
        giveUpOn(dialog);
    }
}

void ModalBoxWatcher::meet(QDialog* dialog)
{
    const QPointer<QDialog> alive(dialog);
    auto* box = qobject_cast<QMessageBox*>(dialog);
    const bool question = box && isQuestion(box);
    if (question)
        m_questions.append(
            SeenQuestion{box->windowTitle(), box->text(), box->defaultButton() == box->button(QMessageBox::No)});
    else
        m_boxes.append(seenBox(dialog));
    if (onShown)
        onShown();
    if (!alive)
        return;
    if (!question) {
        if (QAbstractButton* ok = okButton(dialog))
            QTest::mouseClick(ok, Qt::LeftButton);
        return;
    }
    if (m_answers.empty())
        return; // the test answers it itself, or it runs out of patience
    const bool yes = m_answers.front();
    m_answers.pop_front();
    QTest::mouseClick(box->button(yes ? QMessageBox::Yes : QMessageBox::No), Qt::LeftButton);
}

void ModalBoxWatcher::giveUpOn(QDialog* dialog)
{
    const SeenBox seen = seenBox(dialog);
    dialog->done(QDialog::Rejected);
    const QString failure = QStringLiteral("A box was left unanswered: \"%1\": %2").arg(seen.caption, seen.text);
    QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
}

} // namespace orvane::testing
