#pragma once
// Events from the shell to the page. Listeners belong to one document; until a document has
// listened to an event name, events of that name are held and handed to its first listener.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace kestrin::webview {

struct EventDelivery {
    std::int64_t handler;  // the page's callback id
    Json event;            // {"event", "id", "payload"}
};

class EventHub {
public:
    explicit EventHub(std::size_t max_held = 256) : max_held_(max_held) {}

    // A new document: its listeners start empty; held events stay held for it.
    void new_document();
    // Registers a listener and returns its id; `out` receives the held events it takes.
    std::int64_t listen(const std::string& event, std::int64_t handler, std::vector<EventDelivery>& out);
    // False when no such listener exists.
    bool unlisten(std::string_view event, std::int64_t listener_id);
    // The deliveries for this event now; none when it is held or has no listener.
    std::vector<EventDelivery> emit(const std::string& event, const Json& payload);

    std::size_t held_count() const { return held_.size(); }

private:
    struct Listener {
        std::string event;
        std::int64_t handler;
    };
    struct Held {
        std::string event;
        Json payload;
    };
    std::size_t max_held_;
    std::int64_t next_id_ = 1;
    std::map<std::int64_t, Listener> listeners_;
    std::vector<std::string> listened_;  // names listened to in this document
    std::deque<Held> held_;
};

}  // namespace kestrin::webview
