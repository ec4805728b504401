#pragma once
// What the main window asks the user through standard dialogs: the file
// names of the export and of "Get logs from workbook...", and whether a
// previewed workbook update goes ahead. The window owns one; the default
// shows the real dialogs, and tests hand in their own answers.

#include "workbook/WorkbookUpdate.h"

#include <QString>
#include <QStringList>

#include <vector>

class QFileDialog;
class QWidget;

namespace orvane::shell {

class UserQuestions {
public:
    virtual ~UserQuestions() = default;
    // The workbook to export to; empty when cancelled.
    virtual QString exportFileName() = 0;
    // The workbook to read logs from; empty when cancelled.
    virtual QString workbookFileName() = 0;
    // The preview of a workbook update (its facts, one per line, and the
    // cells that will change); true goes on.
    virtual bool confirmWorkbookUpdate(const QStringList& preview,
                                       const std::vector<workbook::CellChange>& changes) = 0;
};

// The questions as dialogs over `parent`.
class DialogQuestions : public UserQuestions {
public:
    explicit DialogQuestions(QWidget* parent) : m_parent(parent) {}
    QString exportFileName() override;
    QString workbookFileName() override;
    bool confirmWorkbookUpdate(const QStringList& preview, const std::vector<workbook::CellChange>& changes) override;

private:
    QWidget* m_parent;
    // One save dialog for the run, child of the parent: it remembers the
    // last name given.
    QFileDialog* m_saveDialog = nullptr;
};

} // namespace orvane::shell
