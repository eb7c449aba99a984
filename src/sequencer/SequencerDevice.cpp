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
    } catch (const std::exception& error) {
        // A command that cannot be carried out leaves the device as it was; callers never ask.
        logFailureOnce(Subsystem::Output,
                       "the device could not carry out \"" + command.toStdString() + "\": " + error.what());
    }
}

void SequencerDevice::open()
{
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
    m_error = ErrorNone;
    m_errorMessage.clear();
    m_open = true;
    m_playing = false;
    m_paused = false;
    m_stoppedAt = 0;
    m_lastPosition = 0;
    m_lengthMs = static_cast<std::int32_t>((song->endMicroseconds + 500) / 1000);
    m_endSamples = EventScheduler::sampleAt(song->endMicroseconds, m_output->sampleRate());
    // The engine learns of the song first, so that no block plays the previous one once the
    // synthesizer may let go of its presets.
    m_engine->load(song, ++m_openGeneration);
    m_synthesizer->prepare(std::move(song), m_openGeneration);
    m_output->setActive(true);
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
    m_endTimer.stop();
    m_engine->load(nullptr, ++m_openGeneration);
    m_output->setActive(false);
}

void SequencerDevice::stop()
{
    if (!m_open)
        return;
    const std::int64_t heard = heardSamples();
    m_stoppedAt = position();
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
    if (!m_open || mode() == ModePlaying)
        return;
    m_playing = true;
    m_paused = false;
    m_engine->play(++m_playGeneration);
    m_output->refresh();
}

void SequencerDevice::pause()
{
    if (mode() != ModePlaying)
        return;
    const std::int64_t heard = heardSamples();
    m_stoppedAt = position();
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
    m_stoppedAt = ms;
    m_lastPosition = ms;
    m_endTimer.stop();
    m_engine->seek(std::min(EventScheduler::sampleAt(std::int64_t{ms} * 1000, m_output->sampleRate()), m_endSamples));
    // Playing goes on under a play of its own, so that an end rendered before the seek does
    // not count; a file that had ended stays stopped at its new place.
    if (playing)
        m_engine->play(++m_playGeneration);
    else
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

bool SequencerDevice::endHeard() const
{
    const PlayProgress progress = m_engine->progress();
    return progress.generation == m_openGeneration && progress.endedPlayGeneration == m_playGeneration &&
           m_output->heardFrames() >= progress.endFrame;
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
        emit SequencerNotify();
        return;
    }
    const PlayProgress progress = m_engine->progress();
    if (progress.generation != m_openGeneration || progress.endedPlayGeneration != m_playGeneration)
        return;
    // Looked at again once the output's queue should have played out, and then as often as
    // a stalled output needs.
    constexpr std::int64_t LeastWaitMs = 5;
    const std::int64_t frames = progress.endFrame - m_output->heardFrames();
    const std::int64_t ms = (frames * 1000 + m_output->sampleRate() - 1) / m_output->sampleRate();
    m_endTimer.start(static_cast<int>(std::clamp<std::int64_t>(ms, LeastWaitMs, 10000)));
}
