#pragma once

#include <QString>

// The real MIDI files the tests play: the shared corpus where the build found
// it, else the small subset kept in the repository (tests/data/midi). Both
// hold "good/" and "bad/" folders; a test that needs a file the subset lacks
// checks for it and skips.
QString corpusFolder();

// The path of relative (such as "good/format0_c_major_scale.mid") in the corpus.
QString corpusFile(const QString& relative);

// Whether the corpus's folders are there at all.
bool corpusPresent();
