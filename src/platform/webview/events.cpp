/*
 * Decides which page callbacks receive an event and returns the deliveries for the caller to carry
 * out. The first listen for a name in a document drains that name's held events; later emits go
 * straight to its listeners.
 */
#include "platform/webview/events.hpp"

#include <algorithm>

namespace kestrin::webview {

namespace {

Json event_object(const std::string& name, std::int64_t listener_id, const Json& payload) {
    Json e = Json::object();
    e["event"] = name;
    e["id"] = listener_id;
    e["payload"] = payload;
    return e;
}

}  // namespace

// next_id_ is not reset, so an id left over from the previous document cannot match a new
// listener.
void EventHub::new_document() {
    listeners_.clear();
    listened_.clear();
}

std::int64_t EventHub::listen(const std::string& event, std::int64_t handler, std::vector<EventDelivery>& out) {
    const std::int64_t id = next_id_++;
    listeners_[id] = {event, handler};
    if (std::find(listened_.begin(), listened_.end(), event) == listened_.end()) {
        listened_.push_back(event);
        for (auto it = held_.begin(); it != held_.end();) {
            if (it->event == event) {
                out.push_back({handler, event_object(event, id, it->payload)});
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return id;
}

bool EventHub::unlisten(std::string_view event, std::int64_t listener_id) {
    auto it = listeners_.find(listener_id);
    if (it == listeners_.end() || it->second.event != event) return false;
    // The name stays in listened_, so with no listener left its events are dropped instead of
    // held.
    listeners_.erase(it);
    return true;
}

std::vector<EventDelivery> EventHub::emit(const std::string& event, const Json& payload) {
    std::vector<EventDelivery> out;
    if (std::find(listened_.begin(), listened_.end(), event) == listened_.end()) {
        // At the limit the oldest held event of any name makes way.
        if (held_.size() >= max_held_) held_.pop_front();
        held_.push_back({event, payload});
        return out;
    }
    for (const auto& [id, l] : listeners_)
        if (l.event == event) out.push_back({l.handler, event_object(event, id, payload)});
    return out;
}

}  // namespace kestrin::webview
