#include "db/FbInternal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace db::detail {
namespace {

using Clock = std::chrono::steady_clock;

// One thread for the whole process watches every call in flight. The calls themselves block the
// user-interface thread, so only another thread can end a wait on a server that stopped answering.
class Watchdog
{
public:
    // Never destroyed: a connection that a static destructor closes at exit must still find it,
    // and its thread, idle by then, ends with the process.
    static Watchdog& instance()
    {
        static Watchdog* watchdog = new Watchdog;
        return *watchdog;
    }

    std::uint64_t arm(std::uint32_t handle, std::chrono::milliseconds timeout)
    {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            std::thread([this] { run(); }).detach();
            m_started = true;
        }
        const auto now = Clock::now();
        // A server that is alive gets the cancel request and a while to honour it; after that the
        // connection itself is cut, which also frees a wait on a server that is frozen.
        const auto grace =
            std::clamp<std::chrono::milliseconds>(timeout, std::chrono::milliseconds(200), std::chrono::seconds(10));
        m_entries.push_back(Entry{++m_lastId, handle, now + timeout, now + timeout + grace, 0});
        m_wake.notify_all();
        return m_lastId;
    }

    // How far the watchdog went with this call: 0 nothing, 1 cancelled, 2 connection cut.
    int disarm(std::uint64_t id)
    {
        std::unique_lock lock(m_mutex);
        // A cancel being sent for this call finishes first, so that it never lands on the next one.
        m_idle.wait(lock, [&] { return m_busyId != id; });
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->id == id) {
                const int stage = it->stage;
                m_entries.erase(it);
                return stage;
            }
        }
        return 0;
    }

private:
    struct Entry
    {
        std::uint64_t id;
        std::uint32_t handle;
        Clock::time_point cancelAt;
        Clock::time_point abortAt;
        int stage;
        Clock::time_point next() const { return stage == 0 ? cancelAt : abortAt; }
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<Entry> m_entries;
    std::uint64_t m_lastId = 0;
    std::uint64_t m_busyId = 0;
    bool m_started = false;

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            Entry* due = nullptr;
            for (Entry& entry : m_entries)
                if (entry.stage < 2 && (!due || entry.next() < due->next()))
                    due = &entry;
            if (!due) {
                m_wake.wait(lock);
                continue;
            }
            if (Clock::now() < due->next()) {
                m_wake.wait_until(lock, due->next());
                continue;
            }
            const int kind = due->stage == 0 ? fb_cancel_raise : fb_cancel_abort;
            ++due->stage;
            m_busyId = due->id;
            FB_API_HANDLE handle = due->handle;
            lock.unlock();
            ISC_STATUS_ARRAY status{};
            // Fails harmlessly when the call has just ended; nothing to report from here.
            fbApi().fb_cancel_operation(status, &handle, static_cast<ISC_USHORT>(kind));
            lock.lock();
            m_busyId = 0;
            m_idle.notify_all();
        }
    }
};

} // namespace

ServerCall::ServerCall(const TFbDatabase& database)
{
    const auto timeout = database.CallTimeout;
    if (database.handle() && timeout.count() > 0) {
        m_timeout = timeout;
        m_id = Watchdog::instance().arm(database.handle(), timeout);
    }
}

ServerCall::~ServerCall()
{
    if (m_id)
        Watchdog::instance().disarm(m_id);
}

void ServerCall::check()
{
    if (!status[1] || status[0] != 1)
        return;
    int stage = 0;
    if (m_id) {
        stage = Watchdog::instance().disarm(m_id);
        m_id = 0;
    }
    if (stage == 0)
        raiseStatus(status);
    try {
        raiseStatus(status);
    } catch (const EFbError& e) {
        const auto seconds = std::chrono::duration<double>(m_timeout).count();
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", seconds);
        throw EFbError(std::string("The database server did not answer within ") + limit + " s; the " +
                           (stage == 1 ? "operation was cancelled" : "connection was closed") + ".\n" + e.what(),
                       e.sqlCode(), e.errorCode());
    }
}

} // namespace db::detail
