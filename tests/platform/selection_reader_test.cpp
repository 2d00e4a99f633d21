/*
 * Drives SelectionReader against raw X clipboard owners that this file runs itself, to see how it
 * copes with hostile or badly timed owners. Each RawOwner has its own xcb connection and a thread
 * that answers selection requests, and can hold them back; Deliveries collects what the reader's
 * callback hands over and lets the test poll for it. The tests check that a huge TARGETS list is
 * cut to the limit without stalling the next copy, that a pause stops both new requests and a
 * transfer under way, and that a marker listed past the cut still stops the text from being read.
 */
#include "platform/x11/selection_reader.h"
#include "platform/x11/target_list.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>

namespace varnet {
namespace {

// Blocks on the reply; a failed request gives XCB_NONE, and the reply is released with free, as
// xcb replies are.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// A CLIPBOARD owner on a connection and thread of its own that answers TARGETS with whatever
// list it is given, and the targets it has bytes for with those bytes. It counts the requests
// it gets, and can hold its answers back until released.
class RawOwner {
public:
    RawOwner() {
        // A connection of its own to the default display, so its requests and replies reach the
        // reader as from another client.
        m_c = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        // A 1×1 input-only window is enough, as it only owns the selection and receives requests.
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = intern(m_c, "CLIPBOARD");
        m_targetsAtom = intern(m_c, "TARGETS");
        xcb_flush(m_c);
    }
    ~RawOwner() {
        // The serving thread is stopped and joined before the connection it polls is closed.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_c);
    }

    xcb_connection_t* connection() const { return m_c; }
    uint32_t window() const { return m_window; }
    // Counts every SelectionRequest received, answered or not.
    int requests() const { return m_requests; }
    // Requests wait unanswered until release().
    void hold() { m_hold = true; }
    void release() { m_hold = false; }

    // Takes the selection and answers requests until destroyed.
    void own(std::vector<uint32_t> targets, std::map<uint32_t, QByteArray> data) {
        m_targets = std::move(targets);
        m_data = std::move(data);
        xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
        // The thread starts only after targets and data are moved in, so serve never sees them
        // change; each owner in these tests calls own once.
        m_thread = std::thread([this] { serve(); });
    }

private:
    void serve() {
        while (!m_stop) {
            // Polls rather than waits, so the loop notices m_stop and a release() within a few
            // milliseconds.
            xcb_generic_event_t* event = xcb_poll_for_event(m_c);
            if (!event) {
                // Held requests are flushed here too, so release() takes effect even when no new
                // event arrives.
                while (!m_hold && !m_held.empty()) {
                    answer(m_held.front());
                    m_held.erase(m_held.begin());
                }
                QThread::msleep(2);
                continue;
            }
            // The top bit marks events sent by SendEvent, so it is masked off before the type is
            // compared.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                ++m_requests;
                // Copied out before the event is freed; requests queue in arrival order and leave
                // from the front.
                m_held.push_back(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            }
            std::free(event);
            while (!m_hold && !m_held.empty()) {
                answer(m_held.front());
                m_held.erase(m_held.begin());
            }
        }
    }

    // TARGETS gets the stored atom list as 32-bit ATOM items, whatever it holds; a target with
    // bytes gets them as 8-bit data typed with the target itself; any other target is refused by
    // sending property None.
    void answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property;
        if (request.target == m_targetsAtom) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, uint32_t(m_targets.size()), m_targets.data());
        } else if (auto it = m_data.find(request.target); it != m_data.end()) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                request.target, 8, uint32_t(it->second.size()),
                                it->second.constData());
        } else {
            property = XCB_NONE;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        // An empty event mask sends the SelectionNotify to the client that created the requestor
        // window, whatever events it selected.
        xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_c);
    }

    xcb_connection_t* m_c = nullptr;
    uint32_t m_window = 0;
    xcb_atom_t m_clipboard = 0;
    xcb_atom_t m_targetsAtom = 0;
    std::vector<uint32_t> m_targets;
    std::map<uint32_t, QByteArray> m_data;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hold{false};
    std::atomic<int> m_requests{0};
    // Touched only by the serve thread, so it needs no lock, unlike the atomics the test thread
    // reads and sets.
    std::vector<xcb_selection_request_event_t> m_held;
    std::thread m_thread;
};

// Collects every Content the reader's callback hands over, in arrival order; the mutex guards the
// list because the test thread reads it in a loop while deliveries keep arriving.
class Deliveries {
public:
    void add(SelectionReader::Content content) {
        std::lock_guard lock(m_mutex);
        m_all.push_back(std::move(content));
    }
    // The first delivery for the owner, waiting up to the deadline for it.
    std::optional<SelectionReader::Content> forOwner(uint32_t owner, int timeoutMs = 30000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            {
                std::lock_guard lock(m_mutex);
                // Content with an empty target list is passed over, so only a delivery that
                // carries an offer counts.
                for (const auto& content : m_all)
                    if (content.owner == owner && !content.targets.isEmpty())
                        return content;
            }
            // Sleeps outside the lock so the callback is not blocked while the test waits.
            QThread::msleep(10);
        }
        return std::nullopt;
    }

    // Whether anything at all was delivered for the owner.
    bool any(uint32_t owner) {
        std::lock_guard lock(m_mutex);
        for (const auto& content : m_all)
            if (content.owner == owner)
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    std::vector<SelectionReader::Content> m_all;
};

TEST(SelectionReader, AFloodOfTargetsIsCutShortAndTheNextCopyIsStillRead) {
    Deliveries deliveries;
    SelectionReader reader(qgetenv("DISPLAY"),
                           [&](SelectionReader::Content c) { deliveries.add(std::move(c)); });

    // Hundreds of thousands of atoms, most of which the server never handed out.
    RawOwner flood;
    const uint32_t utf8 = intern(flood.connection(), "UTF8_STRING");
    std::vector<uint32_t> atoms{utf8};
    // Odd i gives an atom from a far range, even i repeats a few low atoms many times; only
    // UTF8_STRING, placed first, has data.
    for (uint32_t i = 0; i < 300'000; ++i)
        atoms.push_back(i % 2 ? 0x00f00000 + i : 1 + i % 30); // 1…30: no text targets
    flood.own(atoms, {{utf8, "under the flood"}});

    const auto first = deliveries.forOwner(flood.window());
    ASSERT_TRUE(first.has_value());
    // The list must be cut to kMaxTargets names with no failed lookup turned into an empty name,
    // and the text must still be fetched.
    EXPECT_LE(first->targets.size(), targetList::kMaxTargets);
    EXPECT_FALSE(first->targets.contains(QString())) << "a failed lookup became a target";
    ASSERT_EQ(first->data.size(), 1u);
    EXPECT_EQ(first->data[0].second, QByteArray("under the flood"));

    // The next copy, from another owner, arrives whole.
    RawOwner next;
    next.own({utf8}, {{utf8, "the next copy"}});
    const auto second = deliveries.forOwner(next.window());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->targets, QStringList{"UTF8_STRING"});
    ASSERT_EQ(second->data.size(), 1u);
    EXPECT_EQ(second->data[0].second, QByteArray("the next copy"));
}

TEST(SelectionReader, WhilePausedNoOwnerIsAskedAndATransferUnderWayIsDropped) {
    Deliveries deliveries;
    SelectionReader reader(qgetenv("DISPLAY"),
                           [&](SelectionReader::Content c) { deliveries.add(std::move(c)); });
    // Polls the condition every 5 ms for up to 30 s and returns its final value.
    const auto waitFor = [](const std::function<bool()>& condition) {
        QDeadlineTimer deadline(30000);
        while (!condition() && !deadline.hasExpired())
            QThread::msleep(5);
        return condition();
    };

    // Paused while the owner is still answering the first request of its copy.
    RawOwner during;
    const uint32_t utf8 = intern(during.connection(), "UTF8_STRING");
    // Holding before owning keeps the reader's first request unanswered, so the pause begins
    // mid-transfer.
    during.hold();
    during.own({utf8}, {{utf8, "copied as the pause began"}});
    // Waits until the reader has asked, so the transfer is really under way when the pause starts.
    ASSERT_TRUE(waitFor([&] { return during.requests() >= 1; }));
    reader.setPaused(true);
    // The answer now arrives during the pause and must be thrown away.
    during.release();

    // Copied while paused: the owner hears nothing at all, then or after the resume.
    RawOwner whilePaused;
    // The generation is expected to rise when a new owner appears even while paused; with nothing
    // delivered, it is the only sign the test can wait on.
    const uint64_t before = reader.generation();
    whilePaused.own({utf8}, {{utf8, "a secret"}});
    ASSERT_TRUE(waitFor([&] { return reader.generation() > before; }));
    reader.setPaused(false);

    RawOwner after;
    after.own({utf8}, {{utf8, "after the resume"}});
    // Waiting for this copy makes the checks below final, as nothing for the earlier owners can
    // arrive after it.
    const auto resumed = deliveries.forOwner(after.window());
    ASSERT_TRUE(resumed.has_value());
    ASSERT_EQ(resumed->data.size(), 1u);
    EXPECT_EQ(resumed->data[0].second, QByteArray("after the resume"));

    // Deliveries come in order: nothing of the two earlier copies came before this one.
    EXPECT_FALSE(deliveries.any(during.window())) << "the cut-short transfer was delivered";
    EXPECT_FALSE(deliveries.any(whilePaused.window()));
    EXPECT_EQ(whilePaused.requests(), 0) << "the owner of a copy made while paused was asked";
}

TEST(SelectionReader, AMarkerNamedPastTheCutIsSeenAndNothingIsRead) {
    Deliveries deliveries;
    SelectionReader reader(qgetenv("DISPLAY"),
                           [&](SelectionReader::Content c) { deliveries.add(std::move(c)); });

    // A password manager's copy whose hint comes after hundreds of other targets. The owners
    // live on to the end, so that no later one is given an earlier one's window id.
    std::vector<std::unique_ptr<RawOwner>> owners;
    for (const char* marker : {"x-kde-passwordManagerHint", "org.nspasteboard.TransientType"}) {
        SCOPED_TRACE(marker);
        RawOwner& vault = *owners.emplace_back(std::make_unique<RawOwner>());
        const uint32_t utf8 = intern(vault.connection(), "UTF8_STRING");
        std::vector<uint32_t> atoms{utf8};
        // kMaxTargets + 100 distinct named fillers push the marker past the cut; each is interned
        // so the reader can look its name up.
        for (int i = 0; i < targetList::kMaxTargets + 100; ++i)
            atoms.push_back(
                intern(vault.connection(), qPrintable(QStringLiteral("x-filler-%1").arg(i))));
        const uint32_t hint = intern(vault.connection(), marker);
        atoms.push_back(hint);
        // The marker carries bytes too, so a reader that fetched it would show data.
        vault.own(atoms, {{utf8, "hunter2"}, {hint, "secret"}});

        const auto offer = deliveries.forOwner(vault.window());
        ASSERT_TRUE(offer.has_value());
        // The marker must still be seen although it lies past the limit, and no target's data,
        // text or marker, may be fetched.
        EXPECT_TRUE(offer->targets.contains(QString::fromLatin1(marker)));
        EXPECT_TRUE(offer->data.empty()) << "the concealed text was transferred";
    }
}

} // namespace
} // namespace varnet
