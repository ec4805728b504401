#pragma once
// uOpen and uFilter: the project picker TP3OpenDlg (folder tree and project
// list) and the filter picker TFilterDlg, created once at start and reused,
// so they keep their last folder, list and check box. DialogProjectChooser
// puts them behind the operations' ProjectChooser.

#include "common/FixedDialog.h"
#include "p3link/P3Operations.h"
#include "p3link/ProjectFolder.h"

#include <exception>

class QCheckBox;
class QFileSystemModel;
class QListWidget;
class QTableWidget;
class QTreeView;

namespace orvane::p3link {

// The project picker. Esc does not close it; only Cancel (or the close box)
// does.
class TP3OpenDlg : public FixedDialog {
    Q_OBJECT
public:
    explicit TP3OpenDlg(QWidget* parent = nullptr);

    QString FFolderPath;
    QString FProjectPath;
    QString FProjectGroup;
    QString FSubproject;

    // FormShow, then the modal loop, listing projects through `session`.
    // Throws "Error setting path: ..." when the tree cannot be moved, and the
    // P3 error of a failed listing (which also closes the dialog).
    int execPicker(const P3Object& session);
    // The session the folder changes list projects through. execPicker sets
    // it for its run and drops it afterwards.
    void setSession(const P3Object& session) { m_session = session; }

    // Selects folder `path` in the tree; runs the folder change. Throws
    // EP3EngineError "Error setting path: "path"" for a path the tree
    // cannot show.
    void moveTreeTo(const QString& path);

    // "Use filter" as the user left it.
    bool useFilter() const;

    // Takes the top row of the selection into FProjectGroup and FSubproject,
    // then closes with OK.
    void accept() override;

private:
    void FormCreate();
    void FormShow();
    // The folder change: rebuilds the project list for the selected folder.
    void ShellTreeViewChange();
    void bOkClick();
    QString selectedFolder() const;
    void appendRow(const ProjectListRow& row);

    QTreeView* ShellTreeView;
    QTableWidget* StrGrid;
    QCheckBox* CheckFilter;
    bool m_followSelection = false; // keep the selected folder in view while the tree fills
    QFileSystemModel* m_model;
    P3Object m_session;
    std::exception_ptr m_pendingError;
};

// The filter picker.
class TFilterDlg : public FixedDialog {
    Q_OBJECT
public:
    explicit TFilterDlg(QWidget* parent = nullptr);

    // Shows the lines and waits; the index of the line selected on OK,
    // nullopt on Cancel or without a selection.
    std::optional<int> choose(const QStringList& lines);

private:
    QListWidget* ListBox1;
};

// The pickers as the operations see them.
class DialogProjectChooser : public ProjectChooser {
public:
    DialogProjectChooser(TP3OpenDlg& picker, TFilterDlg& filters) : m_picker(picker), m_filters(filters) {}
    // The picker lists the projects through `session`.
    std::optional<ProjectChoice> chooseProject(const P3Object& session) override;
    QString projectPath() const override { return m_picker.FProjectPath; }
    std::optional<int> chooseFilter(const QStringList& lines) override;

private:
    TP3OpenDlg& m_picker;
    TFilterDlg& m_filters;
};

} // namespace orvane::p3link
