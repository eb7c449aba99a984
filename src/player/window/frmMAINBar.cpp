#include "frmMAIN.h"

#include "IntegerRules.h"
#include "PictureBox.h"
#include "PlayerFace.h"
#include "SequencerDevice.h"

#include <algorithm>

// The bar takes a click or a drag as the players people use do: the music
// moves to the place under the mouse, and the bar and the descriptions show
// it at once instead of at the next tick.

void frmMAIN::picTIME_MouseDown(Qt::MouseButton button, double x)
{
    if (button == Qt::LeftButton)
        seekByBar(x);
}

void frmMAIN::picTIME_MouseMove(Qt::MouseButtons buttons, double x)
{
    if (buttons.testFlag(Qt::LeftButton))
        seekByBar(x);
}

// The inverse of the bar's drawing: x of the bar's width w is x / w of the
// file's length. A drag beyond either end holds at that end.
void frmMAIN::seekByBar(double x)
{
    const double w = picTIME->scaleWidth();
    if (!m_face->fileOpen() || w <= 0.0)
        return;
    const double fraction = std::clamp(x / w, 0.0, 1.0);
    if (m_face->seekTo(roundToInt32(fraction * mmcMIDI->length()))) {
        drawBar();
        describePlaying();
    }
}
