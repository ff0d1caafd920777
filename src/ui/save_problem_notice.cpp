/*
 * Polls the controller's save problem each update and opens a timed panel when the text changes to
 * a new, non-empty one. The last text is static, so a notice created by a later scene does not
 * repeat it.
 */
#include "ui/save_problem_notice.h"

#include "data/datacontroller.h"
#include "platform/core/engine.h"

namespace ink {

void SaveProblemNotice::describe(ComponentFields& f) {
    f.field("panel", &SaveProblemNotice::panel)
        .field("reason", &SaveProblemNotice::reason)
        .field("seconds", &SaveProblemNotice::seconds);
}

void SaveProblemNotice::update() {
    const Datacontroller* data = Datacontroller::instance;
    // Without a controller the text is compared with itself, so nothing counts as a change.
    const std::string& problem = data ? data->saveProblem() : shownProblem_;
    if (problem != shownProblem_) {
        // Saving works again: the next failure is news again.
        shownProblem_ = problem;
        if (!problem.empty()) {
            if (reason) reason->setText(problem);
            left_ = seconds;
            if (panel) panel->setActive(true);
        }
    }
    if (left_ <= 0) return;
    // With seconds at 6 and steps of 0.5, the panel hides on the twelfth update, counting the one
    // that opened it.
    left_ -= Engine::current().time.unscaledDeltaTime;
    if (left_ <= 0 && panel) panel->setActive(false);
}

}  // namespace ink
