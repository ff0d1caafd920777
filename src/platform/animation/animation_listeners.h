// Listener lists for animation callbacks (completion, events, clip ends): game
// code adds a std::function and keeps the id to remove it. Adding or removing
// while the list is being notified is safe; a listener added then waits for the
// next notification.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace ink {

using ListenerId = unsigned;

template <class... Args>
class Listeners {
  public:
    using Fn = std::function<void(Args...)>;

    ListenerId add(Fn fn) {
        entries_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void remove(ListenerId id) {
        for (auto& e : entries_)
            if (e.id == id) e.fn = nullptr;
        if (depth_ == 0) compact();
    }
    void clear() {
        for (auto& e : entries_) e.fn = nullptr;
        if (depth_ == 0) compact();
    }
    bool empty() const {
        for (auto& e : entries_)
            if (e.fn) return false;
        return true;
    }

    void notify(Args... args) {
        ++depth_;
        size_t count = entries_.size();  // listeners added meanwhile wait for the next call
        for (size_t i = 0; i < count; ++i) {
            Fn fn = entries_[i].fn;  // a copy: the listener may remove itself
            if (fn) fn(args...);
        }
        if (--depth_ == 0) compact();
    }

  private:
    struct Entry {
        ListenerId id;
        Fn fn;
    };
    void compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> entries_;
    ListenerId lastId_ = 0;
    int depth_ = 0;
};

}  // namespace ink
