/*
 * Shows the message in a QMessageBox, whose exec() blocks until closed.
 */
#include "MessageDialog.h"

#include <QMessageBox>

void ModalMessageDialog::show(QWidget* owner, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, owner);
    box.exec();
}
