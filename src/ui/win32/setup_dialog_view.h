#pragma once
// The Win32 view of the setup dialog "VAV1 Setup": an in-memory dialog template shown with
// DialogBoxIndirectParam, its four pages built from child controls over a tab control.

#include "ui/setup_dialog_model.h"

namespace zmk::ui {

// Shows the dialog modally over the model's parent window; true when closed with OK, the operator's
// edits then being in the model. Throws std::exception when the dialog cannot be shown or an event
// handler failed.
bool showSetupDialogModal(SetupDialogModel& model);

} // namespace zmk::ui
