/*
 * Lists the PulseAudio server's sinks and holds the program's one choice among them. pulseSinks()
 * opens a short-lived connection, runs its loop on the calling thread until the callback has seen
 * the end of the list, and closes it on return. The choice is only recorded here, under a mutex
 * and with a change count; a stream reads both and does the moving itself.
 */
#include "PulseSinks.h"

#include "PulseLibrary.h"

#include <chrono>
#include <mutex>

namespace {

constexpr auto AnswerWithin = std::chrono::seconds(1);

std::mutex preferenceMutex;
PulseSinkPreference preference;

struct Listing {
    std::vector<OutputDevice> sinks;
    bool done = false;
};

// Runs inside runUntil(), once for each sink with `last` zero, then once more with it nonzero at
// the end of the list or on an error; either way the wait ends. A sink without a description is
// shown by its name.
void addSink(pa_context*, const pa_sink_info* info, int last, void* user)
{
    auto& listing = *static_cast<Listing*>(user);
    if (last) {
        listing.done = true;
        return;
    }
    if (info && info->name)
        listing.sinks.push_back({info->name, info->description && *info->description ? info->description : info->name});
}

// A connection of its own on a main loop of its own, run here until `finished` or the time is up.
class Connection {
public:
    explicit Connection(const PulseLibrary& api) : m_api(api)
    {
        m_loop = m_api.pa_mainloop_new();
        if (m_loop)
            m_context = m_api.pa_context_new_with_proplist(m_api.pa_mainloop_get_api(m_loop), "Orvalle", nullptr);
        // A context that cannot start connecting is dropped at once, so that a null m_context is
        // the one sign of failure ready() has to test.
        if (m_context && m_api.pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            m_api.pa_context_unref(m_context);
            m_context = nullptr;
        }
    }
    ~Connection()
    {
        // The context goes before the loop, whose API it works through.
        if (m_context) {
            m_api.pa_context_disconnect(m_context);
            m_api.pa_context_unref(m_context);
        }
        if (m_loop)
            m_api.pa_mainloop_free(m_loop);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    template <typename Finished>
    bool runUntil(Finished finished)
    {
        while (!finished()) {
            if (std::chrono::steady_clock::now() > m_deadline || m_api.pa_mainloop_iterate(m_loop, 1, nullptr) < 0)
                return false;
            const pa_context_state_t state = m_api.pa_context_get_state(m_context);
            if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
                return false;
        }
        return true;
    }

    pa_context* ready()
    {
        if (!m_context || !runUntil([this] { return m_api.pa_context_get_state(m_context) == PA_CONTEXT_READY; }))
            return nullptr;
        return m_context;
    }

private:
    const PulseLibrary& m_api;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    // Set once at construction, so connecting and listing are measured against the same second.
    const std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() + AnswerWithin;
};

}  // namespace

std::vector<OutputDevice> pulseSinks()
{
    const PulseLibrary* api = pulseLibrary();
    if (!api)
        return {};
    Connection connection(*api);
    pa_context* context = connection.ready();
    if (!context)
        return {};
    Listing listing;
    pa_operation* operation = api->pa_context_get_sink_info_list(context, addSink, &listing);
    if (!operation)
        return {};
    const bool answered = connection.runUntil([&] { return listing.done; });
    api->pa_operation_unref(operation);
    return answered ? listing.sinks : std::vector<OutputDevice>{};
}

void preferPulseSink(const std::string& sink)
{
    std::lock_guard lock(preferenceMutex);
    preference.sink = sink;
    // Counts up even when the same sink is chosen again, so that this too makes a stream ask for a
    // move.
    ++preference.changes;
}

PulseSinkPreference preferredPulseSink()
{
    std::lock_guard lock(preferenceMutex);
    return preference;
}

std::vector<OutputDevice> PulseOutputDevices::list()
{
    return pulseSinks();
}

void PulseOutputDevices::choose(const std::string& id)
{
    preferPulseSink(id);
}

std::string PulseOutputDevices::chosen() const
{
    return preferredPulseSink().sink;
}
