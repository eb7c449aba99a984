#include "WindowFrame.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Long enough for a window manager that is busy; short enough that a start
// under one that never answers is not held up noticeably.
constexpr auto AnswerWait = 300ms;
constexpr auto PollInterval = 5ms;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

ReplyPtr<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                            xcb_atom_t type, std::uint32_t length)
{
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
}

bool managerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const auto supported = property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, feature) != atoms + count;
}

QMargins askForFrame(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t request,
                     xcb_atom_t extents)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + AnswerWait;
    do {
        const auto answer = property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
        if (answer && answer->format == 32 && xcb_get_property_value_length(answer.get()) == 16) {
            // Left, right, top, bottom.
            const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(answer.get()));
            return {int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3])};
        }
        std::this_thread::sleep_for(PollInterval);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

// A window manager gives a window that cannot be resized no grip to resize
// it by, so the stand-in must say so too (ICCCM's WM_NORMAL_HINTS with equal
// minimum and maximum sizes).
void markFixedSize(xcb_connection_t* connection, xcb_window_t window, const QSize& size)
{
    constexpr std::uint32_t MinimumSize = 16;
    constexpr std::uint32_t MaximumSize = 32;
    std::array<std::uint32_t, 18> hints{};
    hints[0] = MinimumSize | MaximumSize;
    hints[5] = hints[7] = static_cast<std::uint32_t>(size.width());
    hints[6] = hints[8] = static_cast<std::uint32_t>(size.height());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, static_cast<std::uint32_t>(hints.size()), hints.data());
}

// The question is asked for a stand-in window of our own, made for it and
// never shown: a Qt window made native before it is first placed no longer
// knows where it stands once framed (its position then reads less its
// frame, and a saved position creeps by the frame every run).
QMargins x11ExpectedFrame(xcb_connection_t* connection, const QWidget& window)
{
    const QSize size(std::max(1, window.width()), std::max(1, window.height()));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return {};
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !managerSupports(connection, screen->root, request))
        return {};
    const xcb_window_t probe = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0,
                      static_cast<std::uint16_t>(size.width()), static_cast<std::uint16_t>(size.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    if (window.minimumSize() == window.maximumSize())
        markFixedSize(connection, probe, size);
    const QMargins frame = askForFrame(connection, screen->root, probe, request, extents);
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return frame;
}

}  // namespace

QMargins WindowManagerFrame::expectedFrame(QWidget& window)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application || !window.isWindow())
        return {};
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    return x11ExpectedFrame(x11->connection(), window);
}
