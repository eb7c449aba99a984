/*
 * Puts each question to the user in a modal Qt dialog and blocks until it is answered, though the
 * window's timers and other events go on meanwhile.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

QString ModalFileDialogs::openFile(QWidget* owner, const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(owner, title, folder, filter);
}

QString ModalFileDialogs::saveFile(QWidget* owner, const QString& title, const QString& suggested,
                                   const QString& filter, QString* chosenFilter)
{
    // The player asks itself, with its own words, before it replaces a file.
    return QFileDialog::getSaveFileName(owner, title, suggested, filter, chosenFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

bool ModalFileDialogs::confirm(QWidget* owner, const QString& title, const QString& question)
{
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::Yes | QMessageBox::No, owner);
    // Enter answers No, and so does Escape or closing the box, No being its escape button; true
    // needs a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
