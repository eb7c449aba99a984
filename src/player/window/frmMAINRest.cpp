#include "frmMAIN.h"

#include "PictureBox.h"
#include "SequencerDevice.h"
#include "TickBeat.h"

#include <QTimer>

// Stopped, with the strip empty and nothing open, a tick moves an empty strip
// over a black frame and clears an empty bar: nothing anyone can see. The
// timer rests then, so that a stopped player does not wake the processor ten
// times a second, and goes on, on the beat it kept, when a title is set up,
// which places the strip afresh. Only the window's own timer rests: a caller
// that runs the ticks itself runs them as it pleases.

void frmMAIN::restTimerWhenIdle()
{
    if (!m_env.tickTimer || m_state.flgSTOP != 1 || !picFILENAME->isBlank()
        || mmcMIDI->mode() != SequencerDevice::ModeNotOpen)
        return;
    timLABEL->stop();
    m_sinceRest.start();
}

void frmMAIN::wakeTimer()
{
    if (!m_env.tickTimer || timLABEL->isActive() || m_wake->isActive())
        return;
    m_wake->start(static_cast<int>(millisecondsToNextBeat(m_sinceRest.elapsed(), timLABEL->interval())));
}
