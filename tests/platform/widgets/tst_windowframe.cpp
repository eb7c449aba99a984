#include "WindowFrame.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// A window manager on a connection of its own, as far as the frame goes: it
// says on the root window whether it answers frame requests, and answers
// them (or not) from a thread of its own, as a real one does from its process.
class FakeWindowManager {
public:
    FakeWindowManager(bool supportsRequests, bool answers, const std::array<std::uint32_t, 4>& extents)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_answers(answers)
        , m_extents(extents)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_request = atom(m_connection, "_NET_REQUEST_FRAME_EXTENTS");
        m_frameExtents = atom(m_connection, "_NET_FRAME_EXTENTS");
        const xcb_atom_t supported = atom(m_connection, "_NET_SUPPORTED");
        if (supportsRequests)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, supported, XCB_ATOM_ATOM, 32, 1, &m_request);
        else
            xcb_delete_property(m_connection, m_root, supported);
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // A round trip: the server has done all this before the test asks.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_thread = std::thread([this] { run(); });
    }

    ~FakeWindowManager()
    {
        m_stop = true;
        m_thread.join();
        const std::uint32_t none = 0;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &none);
        xcb_delete_property(m_connection, m_root, atom(m_connection, "_NET_SUPPORTED"));
        xcb_disconnect(m_connection);
    }

    int requests() const { return m_requests; }
    bool lastAskedForFixedSize() const { return m_fixedSize; }

private:
    void run()
    {
        while (!m_stop) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == m_request)
                    answer(message->window);
            }
            std::free(event);
        }
    }

    void answer(xcb_window_t window)
    {
        xcb_get_property_reply_t* hints = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
            nullptr);
        if (hints && xcb_get_property_value_length(hints) == 18 * 4) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(hints));
            m_fixedSize = (values[0] & 48) == 48 && values[5] == values[7] && values[6] == values[8];
        } else {
            m_fixedSize = false;
        }
        std::free(hints);
        ++m_requests;
        if (!m_answers)
            return;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_frameExtents, XCB_ATOM_CARDINAL, 32, 4,
                            m_extents.data());
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_request = 0;
    xcb_atom_t m_frameExtents = 0;
    bool m_answers;
    std::array<std::uint32_t, 4> m_extents;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_fixedSize{false};
    std::thread m_thread;
};

} // namespace

// The window manager's frame asked before the window is first shown, on an
// X server of the test's own with a stand-in for the window manager.
class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void frameIsAskedForAStandInAndTheWindowIsLeftAlone();
    void withoutAManagerThatAnswersThereIsNoFrame_data();
    void withoutAManagerThatAnswersThereIsNoFrame();
};

void TestWindowFrame::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run with the xcb platform)");
}

// Made native before it was placed, the window itself no longer knew where
// it stood once framed, and a saved position crept by the frame every run.
void TestWindowFrame::frameIsAskedForAStandInAndTheWindowIsLeftAlone()
{
    FakeWindowManager manager(true, true, {2, 3, 24, 5});
    QWidget window;
    window.setFixedSize(448, 286);
    WindowManagerFrame frame;
    QCOMPARE(frame.expectedFrame(window), QMargins(2, 24, 3, 5));
    QCOMPARE(manager.requests(), 1);
    QVERIFY(manager.lastAskedForFixedSize());
    QVERIFY(!window.testAttribute(Qt::WA_WState_Created));

    QWidget resizable;
    resizable.resize(300, 200);
    QCOMPARE(frame.expectedFrame(resizable), QMargins(2, 24, 3, 5));
    QVERIFY(!manager.lastAskedForFixedSize());
}

void TestWindowFrame::withoutAManagerThatAnswersThereIsNoFrame_data()
{
    QTest::addColumn<bool>("supports");
    QTest::addColumn<int>("requests");
    QTest::newRow("no manager says it answers") << false << 0;
    QTest::newRow("a manager that never answers") << true << 1;
}

void TestWindowFrame::withoutAManagerThatAnswersThereIsNoFrame()
{
    QFETCH(bool, supports);
    QFETCH(int, requests);
    FakeWindowManager manager(supports, false, {2, 3, 24, 5});
    QWidget window;
    window.setFixedSize(448, 286);
    QCOMPARE(WindowManagerFrame().expectedFrame(window), QMargins());
    QTRY_COMPARE(manager.requests(), requests);
}

QTEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
