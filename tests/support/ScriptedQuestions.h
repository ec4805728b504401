#pragma once
// Answers the main window's questions (file names, the workbook preview) as
// a test scripts them. A question without a scripted answer is cancelled.

#include "shell/TMainForm.h"
#include "shell/UserQuestions.h"

#include <functional>
#include <memory>

namespace orvane::testing {

class ScriptedQuestions : public shell::UserQuestions {
public:
    std::function<QString()> exportName;
    std::function<QString()> workbookName;
    std::function<bool(const QStringList& preview, const std::vector<workbook::CellChange>& changes)> confirmUpdate;

    QString exportFileName() override { return exportName ? exportName() : QString(); }
    QString workbookFileName() override { return workbookName ? workbookName() : QString(); }
    bool confirmWorkbookUpdate(const QStringList& preview, const std::vector<workbook::CellChange>& changes) override
    {
        return confirmUpdate ? confirmUpdate(preview, changes) : false;
    }

    // The one `form` asks, handed to it (it owns it) on first use; the test
    // scripts it through the reference returned, for as long as the form
    // lives.
    static ScriptedQuestions& of(shell::TMainForm& form)
    {
        if (auto* scripted = dynamic_cast<ScriptedQuestions*>(&form.userQuestions()))
            return *scripted;
        auto questions = std::make_unique<ScriptedQuestions>();
        ScriptedQuestions& installed = *questions;
        form.setUserQuestions(std::move(questions));
        return installed;
    }
};

} // namespace orvane::testing
