/*
 * Builds a right-aligned Ok/Cancel row: the leading stretch pushes both buttons to the right. The
 * buttons and the layout have no parent until the caller adds the layout to the dialog. ok is
 * connected with the dialog as its context, so the connection ends with the dialog.
 */
#include "widgets/dialog_buttons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* okCancelButtons(QDialog* dialog, std::function<void()> ok) {
    auto* okButton = new QPushButton("Ok");
    okButton->setObjectName("btOk");
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton("Cancel");
    cancelButton->setObjectName("btCancel");
    QObject::connect(okButton, &QPushButton::clicked, dialog, std::move(ok));
    QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    return buttons;
}
