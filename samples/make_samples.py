#!/usr/bin/env python3
"""Writes Orvalle's sample tunes as Standard MIDI Files.

The melodies are old and in the public domain; the arrangements are this
project's own. Every run writes the same bytes, so the files kept beside this
script can be checked against a fresh run:

    python3 make_samples.py [FOLDER]

writes the tunes into FOLDER, by default the folder of this script.
Only the standard library is used.
"""

import os
import re
import struct
import sys

TICKS_PER_BEAT = 480
DRUMS = 9  # General MIDI's channel 10

# General MIDI programs, numbered from 0.
PIANO = 0
NYLON_GUITAR = 24
ACOUSTIC_BASS = 32
CELLO = 42
PIZZICATO, TIMPANI = 45, 47
STRINGS, SLOW_STRINGS = 48, 49
TUBA, FRENCH_HORN, BRASS = 58, 60, 61
BASSOON, FLUTE, PICCOLO, SHAKUHACHI = 70, 73, 72, 77
WARM_PAD = 89
KOTO = 107

# General MIDI drum keys on channel 10.
KICK, SNARE, CLOSED_HAT, CRASH = 36, 38, 42, 49

# Events at one tick go out in this order, so that a note repeated on the same
# key is released before it sounds again and programs precede the first note.
NOTE_OFF_RANK, SETUP_RANK, NOTE_ON_RANK = 0, 1, 2


def ticks(beats):
    return int(round(beats * TICKS_PER_BEAT))


def variable_length(value):
    """A delta time in the file's variable-length form, most significant group first."""
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


class Track:
    """One track chunk: events placed by beat, written in time order."""

    def __init__(self, name):
        self._events = []
        self._notes = []
        self.meta(0, 0x03, name.encode("ascii"))

    def _add(self, beat, rank, data):
        self._events.append((ticks(beat), rank, len(self._events), bytes(data)))

    def meta(self, beat, kind, data):
        self._add(beat, SETUP_RANK, bytes([0xFF, kind]) + variable_length(len(data)) + data)

    def tempo(self, beat, beats_per_minute):
        microseconds = int(round(60_000_000 / beats_per_minute))
        self.meta(beat, 0x51, microseconds.to_bytes(3, "big"))

    def time_signature(self, beat, numerator, denominator):
        power = denominator.bit_length() - 1
        self.meta(beat, 0x58, bytes([numerator, power, 24, 8]))

    def key_signature(self, beat, sharps, minor):
        self.meta(beat, 0x59, bytes([sharps & 0xFF, 1 if minor else 0]))

    def program(self, channel, program, volume, pan=64, reverb=40):
        self._add(0, SETUP_RANK, [0xC0 | channel, program])
        for controller, value in ((7, volume), (10, pan), (91, reverb)):
            self._add(0, SETUP_RANK, [0xB0 | channel, controller, value])

    def note(self, beat, beats, channel, key, velocity):
        velocity = max(1, min(127, int(round(velocity))))
        self._notes.append((channel, key, ticks(beat), ticks(beat + beats), velocity))

    def _note_events(self):
        """A synthesizer releases every voice of a key at its note-off, so a note
        that would still ring when its key strikes again ends there instead."""
        events = []
        notes = sorted(self._notes)
        for index, (channel, key, start, end, velocity) in enumerate(notes):
            following = notes[index + 1] if index + 1 < len(notes) else None
            if following and following[:2] == (channel, key):
                end = min(end, following[2])
            if end > start:
                events.append((start, NOTE_ON_RANK, 0, bytes([0x90 | channel, key, velocity])))
                events.append((end, NOTE_OFF_RANK, 0, bytes([0x80 | channel, key, 64])))
        return events

    def chunk(self):
        events = sorted(self._events + self._note_events())
        body = bytearray()
        now = 0
        for tick, _, _, data in events:
            body += variable_length(tick - now) + data
            now = tick
        body += variable_length(0) + b"\xFF\x2F\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def midi_file(tracks):
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), TICKS_PER_BEAT)
    return header + b"".join(track.chunk() for track in tracks)


def conductor(title, numerator, sharps, minor, tempo):
    track = Track(title)
    track.meta(0, 0x02, b"Arrangement (c) the Orvalle authors, MIT License")
    track.time_signature(0, numerator, 4)
    track.key_signature(0, sharps, minor)
    track.tempo(0, tempo)
    return track


# --- Notation ---------------------------------------------------------------

PITCH_CLASSES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
NOTE_PATTERN = re.compile(r"^([A-G])([#b]?)(-?\d)$")


def key_number(name):
    """Key number of a note name such as "F#4"; C4 is middle C, 60."""
    match = NOTE_PATTERN.match(name)
    if not match:
        raise ValueError("not a note name: " + name)
    letter, accidental, octave = match.groups()
    shift = {"#": 1, "b": -1, "": 0}[accidental]
    return 12 * (int(octave) + 1) + PITCH_CLASSES[letter] + shift


def phrase(text, beats_per_bar):
    """Notes of a line such as "A4:1 A4 B4:2~ | B4:1 ...": name, then beats, which
    carry on to the following notes until given again; "r" rests; "~" ties a
    note to the next. Every bar between bar lines must add up to the metre,
    which catches typing slips. Gives (beat, beats, key) tuples, key None for
    a rest, and the line's length."""
    notes = []
    beat = 0.0
    length = 1.0
    tied = False
    for number, bar in enumerate(text.split("|")):
        bar_start = beat
        for token in bar.split():
            name, _, given = token.rstrip("~").partition(":")
            if given:
                length = float(given)
            key = None if name == "r" else key_number(name)
            if tied and notes[-1][2] == key:
                start, held, _ = notes[-1]
                notes[-1] = (start, held + length, key)
            else:
                notes.append((beat, length, key))
            tied = token.endswith("~")
            beat += length
        if abs(beat - bar_start - beats_per_bar) > 1e-9:
            raise ValueError("bar %d of %r has %g beats" % (number + 1, text, beat - bar_start))
    return notes, beat


CHORD_INTERVALS = {"": (0, 4, 7), "m": (0, 3, 7), "7": (0, 4, 7, 10)}
CHORD_PATTERN = re.compile(r"^([A-G][#b]?)(m|7|)$")


def chord(symbol):
    """Root pitch class and intervals of a symbol such as "F#", "Bm" or "A7"."""
    match = CHORD_PATTERN.match(symbol)
    if not match:
        raise ValueError("not a chord: " + symbol)
    root, quality = match.groups()
    return key_number(root + "0") % 12, CHORD_INTERVALS[quality]


def changes(text, beats_per_bar):
    """Chords of a line such as "D | A7 | D A": each bar shared evenly among its
    chords. Gives (beat, beats, symbol) tuples."""
    result = []
    for number, bar in enumerate(text.split("|")):
        symbols = bar.split()
        share = beats_per_bar / len(symbols)
        for index, symbol in enumerate(symbols):
            result.append((number * beats_per_bar + index * share, share, symbol))
    return result


def voicing(symbol, lowest, count):
    """The first count notes of the chord at or above key lowest."""
    root, intervals = chord(symbol)
    classes = {(root + interval) % 12 for interval in intervals}
    keys = []
    key = lowest
    while len(keys) < count:
        if key % 12 in classes:
            keys.append(key)
        key += 1
    return keys


def bass_key(symbol, lowest):
    root, _ = chord(symbol)
    return lowest + (root - lowest) % 12


def play(track, notes, start, channel, transpose=0, velocity=80, legato=0.95,
         accent=None):
    """Plays a phrase from beat start; accent(beat) scales the velocity."""
    for beat, beats, key in notes:
        if key is None:
            continue
        strength = accent(beat) if accent else 1.0
        track.note(start + beat, beats * legato, channel, key + transpose, velocity * strength)


def metre_accent(beats_per_bar):
    def accent(beat):
        position = beat % beats_per_bar
        if position < 1e-9:
            return 1.1
        if abs(position - round(position)) < 1e-9:
            return 1.0
        return 0.9
    return accent


# --- Ode to Joy -------------------------------------------------------------

def ode_to_joy():
    """Beethoven's theme from the finale of the Ninth Symphony, in D: the piano
    sings it once over strings and bass, then a horn takes it with the piano an
    octave above."""
    bar = 4
    first = "F#4:1 F#4 G4 A4 | A4 G4 F#4 E4 | D4 D4 E4 F#4 | F#4:1.5 E4:.5 E4:2"
    second = "F#4:1 F#4 G4 A4 | A4 G4 F#4 E4 | D4 D4 E4 F#4 | E4:1.5 D4:.5 D4:2"
    middle = "E4:1 E4 F#4 D4 | E4 F#4:.5 G4 F#4:1 D4 | E4 F#4:.5 G4 F#4:1 E4 | D4 E4 A3:2"
    tune, tune_beats = phrase(" | ".join((first, second, middle, second)), bar)
    harmony = " | ".join(("D | A7 | D | D A", "D | A7 | D | A D",
                          "A D | A7 D | A7 D | D A", "D | A7 | D | A D"))
    intro = 2 * bar
    song = changes("D | A7 | " + harmony + " | " + harmony + " | D | D", bar)
    end = intro + 2 * tune_beats + 2 * bar

    tempo = conductor("Ode to Joy", 4, 2, False, 120)
    piano = Track("Piano")
    piano.program(0, PIANO, 100, pan=56)
    horn = Track("Horn")
    horn.program(1, FRENCH_HORN, 96, pan=72)
    strings = Track("Strings")
    strings.program(2, STRINGS, 70, pan=80, reverb=60)
    bass = Track("Bass")
    bass.program(3, ACOUSTIC_BASS, 100)

    accent = metre_accent(bar)
    play(piano, tune, intro, 0, 12, 84, accent=accent)
    play(piano, tune, intro + tune_beats, 0, 12, 70, accent=accent)
    play(horn, tune, intro + tune_beats, 1, 0, 92, legato=0.98, accent=accent)
    piano.note(end - 2 * bar, 2 * bar, 0, key_number("D5"), 80)
    piano.note(end - 2 * bar, 2 * bar, 0, key_number("A5"), 70)
    piano.note(end - 2 * bar, 2 * bar, 0, key_number("D6"), 80)
    horn.note(end - 2 * bar, 2 * bar, 1, key_number("D4"), 80)

    for beat, beats, symbol in song:
        for key in voicing(symbol, key_number("A3"), 3):
            strings.note(beat, beats, 2, key, 60 if beat < intro + tune_beats else 72)
        root = bass_key(symbol, key_number("D2"))
        if beats >= bar:
            bass.note(beat, 1.9, 3, root, 96)
            bass.note(beat + 2, 1.9, 3, root + 7, 84)
        else:
            bass.note(beat, beats * 0.95, 3, root, 92)
    return "01 Ode to Joy.mid", midi_file([tempo, piano, horn, strings, bass])


# --- Sakura Sakura ----------------------------------------------------------

def sakura():
    """The Japanese folk song of cherry blossom, on the koto over a soft drone;
    a shakuhachi joins for the second half, and the last bars broaden."""
    bar = 4
    tune, tune_beats = phrase(
        "A4:1 A4 B4:2 | A4:1 A4 B4:2 | A4:1 B4 C5 B4 | A4:1 B4:.5 A4 F4:2 |"
        " E4:1 C4 E4 F4 | E4:1 E4:.5 C4 B3:2 | A4:1 B4 C5 B4 | A4:1 B4:.5 A4 F4:2 |"
        " E4:1 C4 E4 F4 | E4:1 E4:.5 C4 B3:2 | A4:1 A4 B4:2 | A4:1 A4 B4:2 |"
        " E4:1 F4 B4:.5 A4 F4:1 | E4:4", bar)
    intro = 2 * bar
    drones = changes("E | E | Am | Am | Am | Am | E | E | Am | Am | E | E |"
                     " Am | Am | Am | E", bar)
    end = intro + tune_beats

    tempo = conductor("Sakura Sakura", 4, 0, True, 76)
    # The last two bars slow down beat by beat.
    for step, beats_per_minute in enumerate((72, 69, 66, 63, 60, 57, 54, 50)):
        tempo.tempo(end - 2 * bar + step, beats_per_minute)

    koto = Track("Koto")
    koto.program(0, KOTO, 120, pan=60)
    low_koto = Track("Low koto")
    low_koto.program(1, KOTO, 104, pan=40)
    flute = Track("Shakuhachi")
    flute.program(2, SHAKUHACHI, 84, pan=84, reverb=70)
    pad = Track("Drone")
    pad.program(3, WARM_PAD, 84, reverb=80)

    accent = metre_accent(bar)
    play(koto, tune, intro, 0, 12, 100, legato=1.0, accent=accent)
    half = 6 * bar
    play(flute, [note for note in tune if note[0] >= half], intro, 2, 0, 70,
         legato=0.98)

    for beat, beats, symbol in drones:
        root = bass_key(symbol, key_number("E2"))
        pad.note(beat, beats, 3, root, 58)
        pad.note(beat, beats, 3, root + 7, 52)
        if beat >= end - bar:
            low_koto.note(beat, beats, 1, root + 12, 70)
            low_koto.note(beat, beats, 1, root + 19, 62)
            continue
        for offset, interval, strength in ((0, 12, 78), (1, 19, 60), (2, 24, 66), (3, 19, 58)):
            low_koto.note(beat + offset, 1.5, 1, root + interval, strength)
    koto.note(end - bar, bar, 0, key_number("B4"), 60)
    return "02 さくらさくら.mid", midi_file([tempo, koto, low_koto, flute, pad])


# --- Greensleeves -----------------------------------------------------------

def greensleeves():
    """The English ballad in A minor: a flute over a fingered nylon guitar, with
    cello and quiet strings in the refrain."""
    bar = 3
    verse_line = ("C5:2 D5:1 | E5:1.5 F5:.5 E5:1 | D5:2 B4:1 | G4:1.5 A4:.5 B4:1 |"
                  " C5:2 A4:1 | A4:1.5 G#4:.5 A4:1 | B4:2 G#4:1 | E4:2 A4:1 |"
                  " C5:2 D5:1 | E5:1.5 F5:.5 E5:1 | D5:2 B4:1 | G4:1.5 A4:.5 B4:1 |"
                  " C5:1.5 B4:.5 A4:1 | G#4:1.5 F#4:.5 G#4:1 | A4:3~ | A4:2 r:1")
    refrain_line = ("G5:3 | G5:1.5 F#5:.5 E5:1 | D5:2 B4:1 | G4:1.5 A4:.5 B4:1 |"
                    " C5:2 A4:1 | A4:1.5 G#4:.5 A4:1 | B4:2 G#4:1 | E4:3 |"
                    " G5:3 | G5:1.5 F#5:.5 E5:1 | D5:2 B4:1 | G4:1.5 A4:.5 B4:1 |"
                    " C5:1.5 B4:.5 A4:1 | G#4:1.5 F#4:.5 G#4:1 | A4:3~ | A4:3")
    verse, verse_beats = phrase(verse_line, bar)
    refrain, refrain_beats = phrase(refrain_line, bar)
    verse_chords = "Am | C | G | Em | Am | F | E | E | Am | C | G | Em | Am | E | Am | Am"
    refrain_chords = "C | Em | G | Em | Am | F | E | E | C | Em | G | Em | Am | E | Am | Am"
    intro = 2 * bar
    refrain_start = intro + verse_beats
    end = refrain_start + refrain_beats + bar
    song = changes("Am | E | " + verse_chords + " | " + refrain_chords + " | Am", bar)

    tempo = conductor("Greensleeves", 3, 0, True, 100)
    flute = Track("Flute")
    flute.program(0, FLUTE, 100, pan=72, reverb=60)
    guitar = Track("Guitar")
    guitar.program(1, NYLON_GUITAR, 110, pan=48)
    cello = Track("Cello")
    cello.program(2, CELLO, 80, pan=40)
    strings = Track("Strings")
    strings.program(3, SLOW_STRINGS, 60, pan=88, reverb=80)

    accent = metre_accent(bar)
    flute.note(intro - 1, 0.95, 0, key_number("A4"), 80)
    play(flute, verse, intro, 0, 0, 88, legato=0.97, accent=accent)
    play(flute, refrain, refrain_start, 0, 0, 92, legato=0.97, accent=accent)

    for beat, beats, symbol in song:
        root = bass_key(symbol, key_number("E2"))
        third = voicing(symbol, root + 1, 1)[0]
        if beat >= end - bar:
            for index, key in enumerate((root, root + 7, root + 12, third + 12, root + 19)):
                guitar.note(beat + 0.1 * index, bar - 0.1 * index, 1, key, 72)
            cello.note(beat, bar, 2, root, 70)
            continue
        # Thumb, then index, middle, ring, middle, index: each string rings on.
        pattern = (root, root + 7, root + 12, third + 12, root + 12, root + 7)
        for step, key in enumerate(pattern):
            guitar.note(beat + step / 2, bar if step == 0 else 1.4, 1, key,
                        76 if step == 0 else 58)
        if beat >= refrain_start:
            cello.note(beat, beats * 0.98, 2, root, 72)
            for key in voicing(symbol, key_number("E4"), 3):
                strings.note(beat, beats, 3, key, 50)
    return "03 Greensleeves.mid", midi_file([tempo, flute, guitar, cello, strings])


# --- In the Hall of the Mountain King ---------------------------------------

def mountain_king():
    """Grieg's march from Peer Gynt: four rounds of the theme, each higher, louder
    and faster than the last, the drums joining in the second."""
    bar = 4
    theme, theme_beats = phrase(
        "B2:.5 C#3 D3 E3 F#3 D3 F#3:1 | F3:.5 C#3 F3:1 E3:.5 C3 E3:1 |"
        " B2:.5 C#3 D3 E3 F#3 D3 F#3 B3 | A3:.5 F#3 D3 F#3 A3:2 |"
        " F#3:.5 G#3 A#3 B3 C#4 A#3 C#4:1 | D4:.5 A#3 D4:1 C#4:.5 A#3 C#4:1 |"
        " F#3:.5 G#3 A#3 B3 C#4 A#3 C#4:1 | D4:.5 A#3 D4:1 C#4:2", bar)
    harmony = changes("Bm | C# C | Bm | D | F# | F# | F# | F#", bar)
    rounds = 4
    bars = rounds * int(theme_beats // bar)

    tempo = conductor("In the Hall of the Mountain King", 4, 2, True, 100)
    # An accelerando bar by bar, from a stealthy walk to a gallop.
    for index in range(1, bars):
        tempo.tempo(index * bar, 100 + 72 * index / (bars - 1))

    bassoon = Track("Bassoon")
    bassoon.program(0, BASSOON, 100, pan=56)
    strings = Track("Strings")
    strings.program(1, STRINGS, 96, pan=76)
    brass = Track("Brass")
    brass.program(2, BRASS, 96, pan=44)
    piccolo = Track("Piccolo")
    piccolo.program(3, PICCOLO, 72, pan=84)
    pizzicato = Track("Pizzicato")
    pizzicato.program(4, PIZZICATO, 100, pan=64)
    tuba = Track("Tuba")
    tuba.program(5, TUBA, 90)
    timpani = Track("Timpani")
    timpani.program(6, TIMPANI, 100)
    drums = Track("Drums")
    drums.program(DRUMS, 0, 100, reverb=30)

    for number in range(rounds):
        start = number * theme_beats
        loud = 56 + 18 * number
        accent = metre_accent(bar)
        play(bassoon, theme, start, 0, 0, loud, legato=0.55, accent=accent)
        if number >= 1:
            play(strings, theme, start, 1, 12, loud - 6, legato=0.45, accent=accent)
        if number >= 2:
            play(brass, theme, start, 2, 12, loud - 4, legato=0.5, accent=accent)
            play(tuba, theme, start, 5, -12, loud - 10, legato=0.5, accent=accent)
        if number >= 3:
            play(piccolo, theme, start, 3, 24, loud - 12, legato=0.45, accent=accent)
        for beat, beats, symbol in harmony:
            root = bass_key(symbol, key_number("F#1"))
            chord_keys = voicing(symbol, key_number("D4"), 3)
            for step in range(int(beats)):
                at = start + beat + step
                pizzicato.note(at, 0.3, 4, root + 12 * (step % 2), loud)
                for key in chord_keys:
                    pizzicato.note(at + 0.5, 0.25, 4, key, loud - 16)
                if number >= 2:
                    timpani.note(at, 0.5, 6, root + 12, loud - 8)
                if number >= 1:
                    drums.note(at, 0.25, DRUMS, KICK, loud + (8 if step % 2 == 0 else 0))
                if number >= 2:
                    drums.note(at + 0.5, 0.25, DRUMS, CLOSED_HAT, loud - 20)
                if number >= 3:
                    drums.note(at + 0.5, 0.25, DRUMS, SNARE, loud - 10)
        if number >= 2:
            drums.note(start, 2, DRUMS, CRASH, loud)

    # Two blows on B minor and a held B to close.
    finale = rounds * theme_beats
    for at, beats in ((finale, 0.5), (finale + 1, 0.5), (finale + bar, bar - 0.5)):
        for key in ("B1", "B2"):
            tuba.note(at, beats, 5, key_number(key), 118)
        for key in ("B3", "D4", "F#4", "B4"):
            brass.note(at, beats, 2, key_number(key), 116)
            strings.note(at, beats, 1, key_number(key) + 12, 110)
        bassoon.note(at, beats, 0, key_number("B2"), 110)
        timpani.note(at, beats, 6, key_number("B2"), 120)
        drums.note(at, 0.25, DRUMS, KICK, 120)
        drums.note(at, bar if at == finale + bar else 1, DRUMS, CRASH, 118)
    for step in range(8):
        timpani.note(finale + bar + step / 4, 0.25, 6, key_number("F#2"), 96 - 4 * step)
    return ("04 In the Hall of the Mountain King.mid",
            midi_file([tempo, bassoon, strings, brass, piccolo, pizzicato, tuba, timpani,
                       drums]))


TUNES = (ode_to_joy, sakura, greensleeves, mountain_king)


def main(arguments):
    if len(arguments) > 1:
        sys.stderr.write("usage: make_samples.py [FOLDER]\n")
        return 2
    folder = arguments[0] if arguments else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    for make in TUNES:
        name, data = make()
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
