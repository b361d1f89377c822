// The "Ok" and "Cancel" row of the program's dialogs.
#pragma once

#include <functional>

class QDialog;
class QHBoxLayout;

// "Ok" (btOk, the default button) runs ok; "Cancel" (btCancel) closes the dialog as cancelled.
QHBoxLayout* okCancelButtons(QDialog* dialog, std::function<void()> ok);
