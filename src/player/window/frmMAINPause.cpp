#include "frmMAIN.h"

#include "PictureBox.h"
#include "SequencerDevice.h"

#include <QPushButton>

// A pause looks like the stopped state, so that the button and the list do
// what they always do: they play from the beginning.
void frmMAIN::PausePlay()
{
    mmcMIDI->setCommand(QStringLiteral("Pause"));
    picFILENAME->cls();
    comMAIN->setText(QStringLiteral("Play"));
    m_state.flgSTOP = 1;
    emit playerStateChanged();
}

void frmMAIN::ResumePlay()
{
    mmcMIDI->setCommand(QStringLiteral("Play"));
    SetUpTitle(QString());
    comMAIN->setText(QStringLiteral("Stop"));
    m_state.flgSTOP = 0;
    emit playerStateChanged();
}
