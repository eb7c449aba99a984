#pragma once

class PictureBox;

// Whether every pixel of the strip's picture is black, as the title strip is
// when it shows no title.
bool stripIsBlank(const PictureBox& strip);
