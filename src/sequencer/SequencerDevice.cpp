#include "SequencerDevice.h"

#include "Diagnostics.h"
#include "EventScheduler.h"
#include "MidiFileReader.h"
#include "PlaybackEngine.h"
#include "Synthesizer.h"
#include "SystemAudioOutput.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <exception>

namespace {

std::int32_t errorOf(MidiFileError::Kind kind)
{
    switch (kind) {
    case MidiFileError::Kind::CannotRead: return SequencerDevice::ErrorCannotRead;
    case MidiFileError::Kind::TooLarge: return SequencerDevice::ErrorTooLarge;
    case MidiFileError::Kind::NotMidi: return SequencerDevice::ErrorNotMidi;
    case MidiFileError::Kind::Damaged: break;
    }
    return SequencerDevice::ErrorDamaged;
}

}  // namespace

SequencerDevice::SequencerDevice(QObject* parent) : SequencerDevice(Options{}, parent) {}

SequencerDevice::SequencerDevice(Options options, QObject* parent)
    : QObject(parent), m_output(std::move(options.output)), m_soundfont(options.soundfont),
      m_loadSoundfont(options.loadSoundfont)
{
    if (!m_output)
        m_output = std::make_shared<SystemAudioOutput>();
    makeSynthesizer();
    m_endTimer.setSingleShot(true);
    m_endTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_endTimer, &QTimer::timeout, this, [this] { deliverEnd(m_playGeneration); });
    // FluidSynth and the soundfont load once this thread's events run, which in the program
    // is after its window has been shown: opening FluidSynth holds the run-time linker's lock,
    // which Qt needs while it builds and shows the window. An earlier Open starts them at once.
    QMetaObject::invokeMethod(
        this, [this] { m_synthesizer->startLoading(); }, Qt::QueuedConnection);
}

void SequencerDevice::makeSynthesizer()
{
    // A song waits silent for its samples while the output fills its queue; once they are in,
    // its start must not wait behind that silence.
    m_synthesizer = std::make_unique<Synthesizer>(m_output->sampleRate(), m_soundfont, m_loadSoundfont,
                                                  [output = m_output] { output->refresh(); });
    m_engine = std::make_unique<PlaybackEngine>(*m_synthesizer, m_output->sampleRate(), [this](std::uint32_t generation) {
        QMetaObject::invokeMethod(this, [this, generation] { deliverEnd(generation); }, Qt::QueuedConnection);
    });
    m_engine->setVolume(static_cast<float>(m_volume));
    m_output->setActive(false);
    m_output->attach(m_engine.get());
}

void SequencerDevice::setSoundfont(const QString& soundfont)
{
    const bool wasOpen = m_open;
    const bool playing = mode() == ModePlaying;
    const bool paused = m_paused;
    const std::int32_t place = position();
    // The synthesizer with its soundfont is made anew, and with it the engine that plays into
    // it: once the output has let go of the old engine, nothing renders with the old soundfont.
    m_output->setActive(false);
    m_output->attach(nullptr);
    m_endTimer.stop();
    m_engine.reset();
    m_synthesizer.reset();
    m_soundfont = soundfont;
    makeSynthesizer();
    m_synthesizer->startLoading();
    m_open = false;
    if (!wasOpen)
        return;
    // The file is read again and goes on from the place heard with the state in force there,
    // as after a seek.
    const std::int32_t asked = m_to;
    open();
    if (!m_open)
        return;
    if (playing)
        play();
    m_to = place;
    seek();
    m_to = asked;
    m_paused = paused;
}

QString SequencerDevice::soundfont() const
{
    return m_soundfont;
}

SequencerDevice::~SequencerDevice()
{
    m_output->setActive(false);
    m_output->attach(nullptr);
}

void SequencerDevice::setDeviceType(const QString& type) { m_deviceType = type; }

QString SequencerDevice::deviceType() const { return m_deviceType; }

void SequencerDevice::setFileName(const QString& path) { m_fileName = path; }

QString SequencerDevice::fileName() const { return m_fileName; }

void SequencerDevice::setNextFileName(const QString& path)
{
    m_nextFileName = path;
}

QString SequencerDevice::nextFileName() const
{
    return m_nextFileName;
}

void SequencerDevice::setCommand(const QString& command)
{
    try {
        if (command.compare(QLatin1String("Stop"), Qt::CaseInsensitive) == 0)
            stop();
        else if (command.compare(QLatin1String("Close"), Qt::CaseInsensitive) == 0)
            close();
        else if (command.compare(QLatin1String("Open"), Qt::CaseInsensitive) == 0)
            open();
        else if (command.compare(QLatin1String("Play"), Qt::CaseInsensitive) == 0)
            play();
        else if (command.compare(QLatin1String("Pause"), Qt::CaseInsensitive) == 0)
            pause();
        else if (command.compare(QLatin1String("Seek"), Qt::CaseInsensitive) == 0)
            seek();
        else if (command.compare(QLatin1String("Cue"), Qt::CaseInsensitive) == 0)
            cue();
    } catch (const std::exception& error) {
        // A command that cannot be carried out leaves the device as it was; callers never ask.
        logFailureOnce(Subsystem::Output,
                       "the device could not carry out \"" + command.toStdString() + "\": " + error.what());
    }
}

void SequencerDevice::open()
{
    if (takeOnCue())
        return;
    carryOutPutOff();
    close();
    std::shared_ptr<const MidiSong> song;
    try {
        song = std::make_shared<const MidiSong>(MidiFileReader::readFile(m_fileName));
    } catch (const MidiFileError& error) {
        m_error = errorOf(error.kind());
        m_errorMessage = QString::fromStdString(error.what());
        logFailureOnce(Subsystem::Reader, m_fileName.toStdString() + ": " + error.what());
        return;
    } catch (const std::exception& error) {
        m_error = ErrorCannotRead;
        m_errorMessage = QString::fromStdString(error.what());
        logFailureOnce(Subsystem::Reader, m_fileName.toStdString() + ": " + error.what());
        return;
    }
    becomeOpen(song, ++m_generations);
    // The engine learns of the song first, so that no block plays the previous one once the
    // synthesizer may let go of its presets.
    m_engine->load(song, m_openGeneration);
    m_synthesizer->prepare(std::move(song), m_openGeneration);
    m_output->setActive(true);
    m_output->refresh();
}

// The song is open, stopped at its start, whether read now or taken on from a cue; the
// synthesizer holds its presets or has been asked to.
void SequencerDevice::becomeOpen(const std::shared_ptr<const MidiSong>& song, std::uint32_t generation)
{
    m_error = ErrorNone;
    m_errorMessage.clear();
    m_open = true;
    m_playing = false;
    m_paused = false;
    m_stoppedAt = 0;
    m_lastPosition = 0;
    m_lengthMs = static_cast<std::int32_t>((song->endMicroseconds + 500) / 1000);
    m_endSamples = EventScheduler::sampleAt(song->endMicroseconds, m_output->sampleRate());
    m_song = song;
    m_openGeneration = generation;
    m_openPrepared = true;
}

bool SequencerDevice::takeOnCue()
{
    if (!m_advancing || !m_cue || !m_closePutOff || m_fileName != m_cue->path)
        return false;
    m_stopPutOff = false;
    m_closePutOff = false;
    Cue cue = std::move(*m_cue);
    m_cue.reset();
    becomeOpen(cue.song, cue.generation);
    m_takenOnPlay = cue.playGeneration;
    return true;
}

void SequencerDevice::cue()
{
    if (!m_open || !m_playing || m_paused || m_nextFileName.isEmpty())
        return;
    // Only between the end rendered and the end heard, and only while no cue follows already.
    const PlayProgress progress = m_engine->progress();
    if (progress.generation != m_openGeneration || progress.endedPlayGeneration != m_playGeneration || endHeard())
        return;
    if (m_cue && m_cue->path == m_nextFileName)
        return;
    std::shared_ptr<const MidiSong> song;
    try {
        song = std::make_shared<const MidiSong>(MidiFileReader::readFile(m_nextFileName));
    } catch (const std::exception&) {
        // The advance's "Open" meets the same and says why.
        dropCue();
        return;
    }
    Cue next{m_nextFileName, std::move(song), ++m_generations, ++m_playGenerations};
    if (!m_engine->cue(next.song, next.generation, next.playGeneration, m_openGeneration))
        return;
    m_cue = std::move(next);
    m_synthesizer->prepare(m_cue->song, m_cue->generation);
    m_output->refresh();
}

bool SequencerDevice::dropCue()
{
    if (!m_cue)
        return false;
    m_cue.reset();
    bool cameBack = false;
    if (!m_engine->cue(nullptr, 0, 0, m_openGeneration)) {
        // The cued song follows already: the open one comes back in its place, at its end.
        m_openGeneration = ++m_generations;
        m_engine->load(m_song, m_openGeneration);
        m_engine->seek(m_endSamples);
        cameBack = true;
    }
    // Prepared again only once it is to sound: meanwhile the synthesizer stays free, so that
    // a stop or a pause silences at once.
    m_openPrepared = false;
    m_output->refresh();
    return cameBack;
}

void SequencerDevice::prepareOpenSong()
{
    if (m_openPrepared)
        return;
    m_openPrepared = true;
    m_synthesizer->prepare(m_song, m_openGeneration);
}

void SequencerDevice::carryOutPutOff()
{
    if (!m_stopPutOff && !m_closePutOff)
        return;
    m_stopPutOff = false;
    if (std::exchange(m_closePutOff, false)) {
        // Loading nothing takes the engine's cue back too.
        m_cue.reset();
        m_song.reset();
        m_openGeneration = ++m_generations;
        m_engine->load(nullptr, m_openGeneration);
        m_output->setActive(false);
        return;
    }
    dropCue();
    m_engine->stop();
    m_engine->seek(m_endSamples);
    m_output->refresh();
}

void SequencerDevice::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_playing = false;
    m_paused = false;
    m_lengthMs = 0;
    m_takenOnPlay = 0;
    m_endTimer.stop();
    if (m_advancing && m_cue) {
        // The advance may open the cued file next, which then plays on.
        m_closePutOff = true;
        return;
    }
    m_cue.reset();
    m_song.reset();
    m_openGeneration = ++m_generations;
    m_engine->load(nullptr, m_openGeneration);
    m_output->setActive(false);
}

void SequencerDevice::stop()
{
    if (!m_open)
        return;
    m_takenOnPlay = 0;
    if (m_advancing && m_cue) {
        // Its end has been heard; what may follow is put off with it.
        m_stoppedAt = position();
        m_playing = false;
        m_paused = false;
        m_endTimer.stop();
        m_stopPutOff = true;
        return;
    }
    const std::int64_t heard = heardSamples();
    m_stoppedAt = position();
    dropCue();
    m_playing = false;
    m_paused = false;
    m_endTimer.stop();
    m_engine->stop();
    // What was rendered but dropped unheard is played again after the next Play.
    m_engine->seek(heard);
    m_output->refresh();
}

void SequencerDevice::play()
{
    if (m_open && m_takenOnPlay != 0) {
        // The cued song plays already, under the play generation it was cued with.
        m_playing = true;
        m_paused = false;
        m_playGeneration = std::exchange(m_takenOnPlay, 0);
        return;
    }
    if (!m_open || mode() == ModePlaying)
        return;
    dropCue();
    prepareOpenSong();
    m_playing = true;
    m_paused = false;
    m_playGeneration = ++m_playGenerations;
    m_engine->play(m_playGeneration);
    m_output->refresh();
}

void SequencerDevice::pause()
{
    if (mode() != ModePlaying)
        return;
    const std::int64_t heard = heardSamples();
    m_stoppedAt = position();
    dropCue();
    m_playing = false;
    m_paused = true;
    m_endTimer.stop();
    m_engine->pause();
    m_engine->seek(heard);
    m_output->refresh();
}

void SequencerDevice::seek()
{
    if (!m_open)
        return;
    const std::int32_t ms = std::clamp(m_to, 0, m_lengthMs);
    const bool playing = mode() == ModePlaying;
    m_takenOnPlay = 0;
    dropCue();
    m_stoppedAt = ms;
    m_lastPosition = ms;
    m_endTimer.stop();
    m_engine->seek(std::min(EventScheduler::sampleAt(std::int64_t{ms} * 1000, m_output->sampleRate()), m_endSamples));
    // Playing goes on under a play of its own, so that an end rendered before the seek does
    // not count; a file that had ended stays stopped at its new place.
    if (playing) {
        prepareOpenSong();
        m_playGeneration = ++m_playGenerations;
        m_engine->play(m_playGeneration);
    } else
        m_playing = false;
    m_output->refresh();
}

void SequencerDevice::setTo(std::int32_t ms) { m_to = ms; }

std::int32_t SequencerDevice::to() const { return m_to; }

void SequencerDevice::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    m_volume = std::clamp(volume, 0.0, 1.0);
    m_engine->setVolume(static_cast<float>(m_volume));
}

double SequencerDevice::volume() const { return m_volume; }

std::int32_t SequencerDevice::mode() const
{
    if (!m_open)
        return ModeNotOpen;
    if (m_paused)
        return ModePaused;
    if (m_playing && !endHeard())
        return ModePlaying;
    // The end may be found heard here before the timer that waits for it runs.
    if (m_playing && m_endTimer.isActive())
        m_endTimer.start(0);
    return ModeStopped;
}

std::optional<std::int64_t> SequencerDevice::endFrame(const PlayProgress& progress) const
{
    if (progress.generation == m_openGeneration && progress.endedPlayGeneration == m_playGeneration)
        return progress.endFrame;
    if (m_cue && progress.generation == m_cue->generation && progress.followed == m_openGeneration)
        return progress.followedAt;
    return std::nullopt;
}

bool SequencerDevice::endHeard() const
{
    const std::optional<std::int64_t> end = endFrame(m_engine->progress());
    return end && m_output->heardFrames() >= *end;
}

std::int32_t SequencerDevice::length() const { return m_open ? m_lengthMs : 0; }

std::int32_t SequencerDevice::position() const
{
    if (!m_open)
        return 0;
    // Until the audio thread has taken the last seek, the place asked for is the place.
    const bool placed = m_engine->progress().placement == m_engine->placement();
    const std::int32_t position = m_playing && placed ? heardPosition() : m_stoppedAt;
    m_lastPosition = std::max(m_lastPosition, position);
    return m_lastPosition;
}

std::int64_t SequencerDevice::heardSamples() const
{
    const PlayProgress progress = m_engine->progress();
    if (m_cue && progress.generation == m_cue->generation && progress.followed == m_openGeneration) {
        // Played to its end, which the cued song follows.
        const std::int64_t toEnd = std::max<std::int64_t>(0, progress.followedAt - m_output->heardFrames());
        return std::max<std::int64_t>(0, m_endSamples - toEnd);
    }
    if (progress.generation != m_openGeneration || progress.placement != m_engine->placement())
        return EventScheduler::sampleAt(std::int64_t{m_stoppedAt} * 1000, m_output->sampleRate());
    return progress.samplesAt(m_output->heardFrames());
}

std::int32_t SequencerDevice::heardPosition() const
{
    const std::int64_t samples = heardSamples();
    if (samples >= m_endSamples)
        return m_lengthMs;
    const int rate = m_output->sampleRate();
    const std::int64_t ms = (samples * 1000 + rate / 2) / rate;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, m_lengthMs));
}

std::int32_t SequencerDevice::error() const { return m_error; }

QString SequencerDevice::errorMessage() const { return m_errorMessage; }

bool SequencerDevice::waitUntilReady(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!m_synthesizer->waitUntilReady(timeoutMs))
        return false;
    if (!m_open)
        return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return m_synthesizer->waitUntilPrepared(m_openGeneration, static_cast<int>(left.count()));
}

bool SequencerDevice::audible() const { return m_synthesizer->audible(); }

void SequencerDevice::deliverEnd(std::uint32_t playGeneration)
{
    if (!m_open || !m_playing || playGeneration != m_playGeneration)
        return;
    if (endHeard()) {
        m_endTimer.stop();
        advance();
        return;
    }
    std::optional<std::int64_t> end = endFrame(m_engine->progress());
    if (!end)
        return;
    if (m_nextWantedFor != m_playGeneration) {
        m_nextWantedFor = m_playGeneration;
        emit nextWanted();
        if (!m_open || !m_playing || playGeneration != m_playGeneration)
            return;
        end = endFrame(m_engine->progress());
        if (!end)
            return;
    }
    // Looked at again once the output's queue should have played out, and then as often as
    // a stalled output needs.
    constexpr std::int64_t LeastWaitMs = 5;
    const std::int64_t frames = *end - m_output->heardFrames();
    const std::int64_t ms = (frames * 1000 + m_output->sampleRate() - 1) / m_output->sampleRate();
    m_endTimer.start(static_cast<int>(std::clamp<std::int64_t>(ms, LeastWaitMs, 10000)));
}

void SequencerDevice::advance()
{
    m_advancing = true;
    emit SequencerNotify();
    m_advancing = false;
    carryOutPutOff();
    if (dropCue()) {
        // Nobody took the cued song on: the open one rests at its end, as it would have.
        m_playing = false;
        m_stoppedAt = m_lengthMs;
    }
    if (m_takenOnPlay != 0) {
        // Taken on but not played: it stops at its start.
        m_takenOnPlay = 0;
        m_engine->stop();
        m_engine->seek(0);
        m_output->refresh();
    }
}
