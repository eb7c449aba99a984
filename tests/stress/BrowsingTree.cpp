/*
 * Writes a tree of MIDI files, decoys and volume folders to disk and lets parts of it vanish and
 * return. The constructor creates everything once and stores, for each removable part, a pair of
 * functions that take it away and give it back. toggle() runs one of the pair and flips the part's
 * flag, and the destructor gives back what is still away. No part lies inside another, so they can
 * be toggled in any order.
 */
#include "BrowsingTree.h"

#include "Corpus.h"
#include "MidiBytes.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

namespace {

// Half a second: two notes of a quarter second at the default tempo.
QByteArray twoNotes()
{
    return midibytes::file(0, 96, {midibytes::track("00903C40 30803C00 00903E40 30803E00")});
}

// A quarter second in format 1, its tempo in a track of its own.
QByteArray tempoTrackAndOneNote()
{
    return midibytes::file(1, 96, {midibytes::track("00FF510307A120"), midibytes::track("00904540 30804500")});
}

// Plays for no time at all.
QByteArray endOfTrackOnly()
{
    return midibytes::file(0, 96, {midibytes::track("")});
}

// Replaces the first four bytes and keeps the rest, so the mark is all that is wrong with the
// file.
QByteArray wrongMagic()
{
    return QByteArray("MThx") + twoNotes().mid(4);
}

// The track claims 0x01000000 = 16,777,216 bytes and four follow, so a reader that trusts the
// length runs past the end.
QByteArray trackPastTheEnd()
{
    return midibytes::header(0, 1, 96) + QByteArray("MTrk") + midibytes::bigEndian(0x01000000, 4)
        + QByteArray::fromHex("00903C40");
}

// A corpus file that cannot be opened yields no bytes, and its entry is then written as an empty
// file.
QByteArray corpusBytes(const QString& relative)
{
    QFile f(corpusFile(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a locked folder gets back. The owner needs all three rights: read to list it, write and
// execute to delete what is in it.
const QFileDevice::Permissions FolderPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

}  // namespace

BrowsingTree::BrowsingTree(const QString& root) : m_root(QDir::toNativeSeparators(QDir::cleanPath(root)))
{
    const bool corpus = corpusPresent();

    // Mixes endings in both cases, files that play, files that are damaged or empty, and one file
    // of another type. Cutting the last byte leaves a track shorter than its stated length.
    QList<File> top = {
        {"tune.mid", twoNotes()},
        {"Quarter.MID", tempoTrackAndOneNote()},
        {"silence.mid", endOfTrackOnly()},
        {"text.mid", "This is not a MIDI file.\n"},
        {"zero.mid", QByteArray()},
        {"cut.mid", twoNotes().chopped(1)},
        {"notes.txt", "not listed"},
    };
    if (corpus) {
        for (const char* name : {"sysex_gm_system_on_very_short.mid", "lyrics_meta_events.mid",
                                 "empty_song_end_of_track_only.mid", "format2_two_sequences.mid",
                                 "karaoke_text_events.kar"})
            top.append({name, corpusBytes(QStringLiteral("good/") + name)});
        const QDir bad(corpusFile(QStringLiteral("bad")));
        for (const QString& name : bad.entryList(QDir::Files))
            top.append({name, corpusBytes(QStringLiteral("bad/") + name)});
    }
    makeFolder("", top);
    // A folder and a link to nowhere, both with the ending of a MIDI file, so a list that goes by
    // the name alone would show them.
    QDir(m_root).mkdir("folder.mid");
    QFile::link(path("missing-target.mid"), path("dangling.mid"));

    QList<File> sub = {{"tune.mid", twoNotes()}, {"magic.mid", wrongMagic()}, {"past_end.mid", trackPastTheEnd()}};
    if (corpus) {
        for (const char* name : {"format0_c_major_scale.mid", "short_jingle_tempo_change_yubatake_game_over.mid"})
            sub.append({name, corpusBytes(QStringLiteral("good/") + name)});
    }
    makeFolder("sub", sub);
    const QList<File> deeper = {{"only.mid", twoNotes()}};
    makeFolder("sub/deeper", deeper);
    makeFolder("empty", {{"notes.txt", "not listed"}});
    QDir(path("empty")).mkdir("folder.mid");
    makeFolder("other", {{"tune.mid", twoNotes()}, {"silence.mid", endOfTrackOnly()}, {"text.mid", "text"}});

    QList<File> usb = {{"Quarter.MID", tempoTrackAndOneNote()}, {"cut.mid", twoNotes().chopped(1)}};
    if (corpus) {
        const QString name = QStringLiteral("FORMAT0_TEMPO_CHANGES_RUNNING_STATUS_PINBALL_INTRO.MID");
        usb.append({name, corpusBytes(QStringLiteral("good/") + name)});
    }
    makeFolder("mnt/usb", usb);
    makeFolder("mnt/usb/album", {{"1 first.mid", twoNotes()}, {"2 second.mid", tempoTrackAndOneNote()}});
    const QList<File> songs = {{"a.mid", twoNotes()}, {"b.mid", endOfTrackOnly()}};
    makeFolder("sub/songs", songs);

    // Used now to build the folder and later to bring it back, so that both give the same content.
    // The stored functions capture this, which stays valid because the class cannot be copied.
    auto makeGone = [this] {
        makeFolder("mnt/gone", {{"tune.mid", twoNotes()}, {"text.mid", "text"}});
        makeFolder("mnt/gone/x", {{"x1.mid", twoNotes()}, {"x2.mid", tempoTrackAndOneNote()}, {"x3.mid", QByteArray()}});
    };
    makeGone();

    m_parts.push_back({[this] { QDir(path("mnt/gone")).removeRecursively(); }, makeGone});
    // The medium is taken out with all on it, and comes back as it was.
    m_parts.push_back({[this] { QDir(path("mnt")).rename("usb", ".usb-out"); },
                       [this] { QDir(path("mnt")).rename(".usb-out", "usb"); }});
    // The file list is captured by value, since the function runs long after the constructor's
    // locals are gone.
    m_parts.push_back({[this] { QDir(path("sub/deeper")).removeRecursively(); },
                       [this, deeper] { makeFolder("sub/deeper", deeper); }});
    // Giving back has to remove the plain file first, since a folder cannot be made under a name
    // that a file holds.
    m_parts.push_back({[this] {
                           QDir(path("sub/songs")).removeRecursively();
                           write(path("sub/songs"), "a plain file where a folder was");
                       },
                       [this, songs] {
                           QFile::remove(path("sub/songs"));
                           makeFolder("sub/songs", songs);
                       }});
    // Clears every permission, so the folder is still there by name while an ordinary user can
    // neither list nor enter it.
    m_parts.push_back({[this] { QFile::setPermissions(path("other"), QFileDevice::Permissions()); },
                       [this] { QFile::setPermissions(path("other"), FolderPermissions); }});
    m_parts.push_back({[this] { QFile::remove(path("tune.mid")); }, [this] { write(path("tune.mid"), twoNotes()); }});
    m_parts.push_back({[this] { QFile::remove(path("sub/tune.mid")); },
                       [this] { write(path("sub/tune.mid"), twoNotes()); }});
}

BrowsingTree::~BrowsingTree()
{
    // Skips parts that are in place, as their giveBack expects the part to be missing.
    for (Part& part : m_parts) {
        if (part.away)
            part.giveBack();
    }
}

std::vector<Volume> BrowsingTree::volumes() const
{
    // mnt/never is not created anywhere above. mnt/usb and mnt/gone are removable parts, so their
    // entries stay in this list while their folders are away.
    return {{m_root, QString()},
            {path("mnt/usb"), QStringLiteral("USB")},
            {path("mnt/gone"), QStringLiteral("GONE")},
            {path("mnt/never"), QStringLiteral("EMPTY")}};
}

void BrowsingTree::toggle(int index)
{
    // at() throws on an index out of range; a negative one becomes a huge unsigned value and
    // throws too.
    Part& part = m_parts.at(static_cast<std::size_t>(index));
    if (part.away)
        part.giveBack();
    else
        part.takeAway();
    part.away = !part.away;
}

QString BrowsingTree::path(const QString& relative) const
{
    // An empty name means the root itself and must not end in a separator.
    return relative.isEmpty() ? m_root : QDir::toNativeSeparators(m_root + u'/' + relative);
}

// Creates missing parents as well, and accepts a folder that exists, whose files it then
// overwrites.
void BrowsingTree::makeFolder(const QString& relative, const QList<File>& files) const
{
    QDir().mkpath(path(relative));
    for (const File& f : files)
        write(QDir(path(relative)).filePath(f.name), f.bytes);
}

void BrowsingTree::write(const QString& path, const QByteArray& bytes)
{
    // Truncating keeps no tail of an older, longer file. A file that cannot be opened is passed
    // over silently.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
