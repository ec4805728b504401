#pragma once
// Sees the message boxes and yes/no questions the program shows, as the user
// sees them, and answers each with a mouse click, so tests run the real,
// modal boxes. It looks every few milliseconds at the top modal window, which
// works inside any event loop, however deeply nested.

#include "shell/ErrorBox.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>

namespace orvane::testing {

// A box as the user saw it; the kind as its icon and caption tell it.
struct SeenBox {
    shell::BoxKind kind = shell::BoxKind::Error;
    QString caption;
    QString text;
};

// A yes/no question as the user saw it.
struct SeenQuestion {
    QString caption;
    QString text;
    bool noIsDefault = false; // Enter answers No
};

class ModalBoxWatcher {
public:
    // Watches until destroyed. A box or question still open `patience` after
    // it was seen (one the watcher has no answer for, or one a click did not
    // close) fails the running test and is closed, so the test goes on
    // rather than hang.
    explicit ModalBoxWatcher(std::chrono::milliseconds patience = std::chrono::seconds(5));
    ModalBoxWatcher(const ModalBoxWatcher&) = delete;
    ModalBoxWatcher& operator=(const ModalBoxWatcher&) = delete;

    // Every box seen since the start or the last clear(), oldest first.
    const QList<SeenBox>& boxes() const { return m_boxes; }
    // The texts of those boxes.
    QStringList texts() const;
    const QList<SeenQuestion>& questions() const { return m_questions; }

    // Scripts the answers to the next questions, in turn: true clicks Yes,
    // false No. A question without one is left for the test to answer.
    void answerQuestions(std::initializer_list<bool> yes);

    // Runs each time a box or question is seen, before it is answered, while
    // it waits for the user.
    std::function<void()> onShown;

    // Forgets what was seen and the answers not yet given.
    void clear();

private:
    struct Watched {
        QPointer<QDialog> box;
        QElapsedTimer since;
    };

    void look();
    void meet(QDialog* box);
    void giveUpOn(QDialog* box);

    QTimer m_timer;
    std::chrono::milliseconds m_patience;
    QList<SeenBox> m_boxes;
    QList<SeenQuestion> m_questions;
    std::deque<bool> m_answers;
    QList<Watched> m_open;
    bool m_looking = false;
};

} // namespace orvane::testing
