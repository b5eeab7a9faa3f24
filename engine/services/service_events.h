// What the platform services (rewarded video, game services) use to talk back to the game: events
// with any number of handlers, and a queue that brings answers onto the game loop's thread.
//
// A service may produce an answer anywhere (a network thread of a phone SDK, a timer of a
// desktop stand-in): it posts it to its ServiceQueue, and the service drains the queue in the
// input phase of the next frame (after input, before Start). So every event handler and every
// completion callback runs on the loop's thread, at that one point of the frame, and may touch
// scene objects, the store and the time scale freely.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace eng {

// An event with handlers run in the order they subscribed, once per Raise each.
template <class... Args>
class ServiceEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;  // 0 is never handed out

    Token Subscribe(Handler h) {
        handlers_.push_back({next_, std::move(h)});
        return next_++;
    }
    void Unsubscribe(Token t) {
        std::erase_if(handlers_, [t](const Entry& e) { return e.token == t; });
    }
    size_t handlerCount() const { return handlers_.size(); }

    // A handler may subscribe or unsubscribe others: the ones subscribed when Raise began run,
    // except those unsubscribed meanwhile.
    void Raise(Args... args) {
        const std::vector<Entry> list = handlers_;
        for (const Entry& e : list) {
            const bool still = std::any_of(handlers_.begin(), handlers_.end(),
                                           [&](const Entry& h) { return h.token == e.token; });
            if (still && e.handler) e.handler(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    Token next_ = 1;
};

// Answers waiting for the loop's thread. Post from any thread; Drain on the loop's thread only.
class ServiceQueue {
public:
    void Post(std::function<void()> answer) {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(answer));
    }
    // Runs what was posted before this call, in posting order. Answers posted while draining
    // (a handler that asks the service again) wait for the next Drain, the next frame.
    void Drain() {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard lock(mutex_);
            now.swap(pending_);
        }
        for (auto& a : now)
            if (a) a();
    }
    size_t pending() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace eng
