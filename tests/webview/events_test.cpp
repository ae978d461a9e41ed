// Events from the shell to the page: held until the page listens, then delivered in order.

#include <gtest/gtest.h>

#include "platform/webview/events.hpp"

namespace kestrin::webview {
namespace {

// Follows events through an EventHub: emit returns the deliveries to make now, while listen fills
// a list with the events held for that name. This helper reduces such a list to its payload
// numbers, so a test can compare content and order in one step.
std::vector<int> numbers(const std::vector<EventDelivery>& ds) {
    std::vector<int> out;
    for (const auto& d : ds) out.push_back(d.event["payload"].get<int>());
    return out;
}

TEST(EventHub, HoldsEventsUntilTheirFirstListenerThenDeliversInOrder) {
    EventHub hub;
    // No deliveries come back because nobody listens yet; the three events are held, across both
    // names.
    EXPECT_TRUE(hub.emit("drag:drop", 1).empty());
    EXPECT_TRUE(hub.emit("drag:enter", 2).empty());
    EXPECT_TRUE(hub.emit("drag:drop", 3).empty());
    EXPECT_EQ(hub.held_count(), 3u);

    std::vector<EventDelivery> held;
    const auto id = hub.listen("drag:drop", 77, held);
    EXPECT_EQ(numbers(held), (std::vector<int>{1, 3}));
    for (const auto& d : held) {
        EXPECT_EQ(d.handler, 77);
        EXPECT_EQ(d.event["event"], "drag:drop");
        // The id is that of the listener being served, so it is known only once listen has
        // returned.
        EXPECT_EQ(d.event["id"], id);
    }
    EXPECT_EQ(hub.held_count(), 1u) << "the other event stays held";

    std::vector<EventDelivery> again;
    hub.listen("drag:drop", 78, again);
    EXPECT_TRUE(again.empty()) << "held events are handed over once";
    const auto now = hub.emit("drag:drop", 4);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].handler, 77);
    EXPECT_EQ(now[1].handler, 78);
}

TEST(EventHub, UnlistenAndNewDocuments) {
    EventHub hub;
    std::vector<EventDelivery> held;
    const auto a = hub.listen("drag:over", 1, held);
    // Neither refusal may remove the listener, since the correct call after them still has to
    // succeed.
    EXPECT_FALSE(hub.unlisten("drag:drop", a)) << "the name must match the listener";
    EXPECT_FALSE(hub.unlisten("drag:over", a + 100));
    EXPECT_TRUE(hub.unlisten("drag:over", a));
    EXPECT_FALSE(hub.unlisten("drag:over", a));
    EXPECT_TRUE(hub.emit("drag:over", 1).empty());
    EXPECT_EQ(hub.held_count(), 0u) << "a name the page listened to is not held when nobody listens now";

    hub.listen("drag:over", 2, held);
    // A new document also forgets which names were listened to, so the next event is held again
    // instead of dropped as above.
    hub.new_document();
    EXPECT_TRUE(hub.emit("drag:over", 5).empty()) << "the old document's listeners are gone";
    EXPECT_EQ(hub.held_count(), 1u) << "and the new document gets the event once it listens";
    std::vector<EventDelivery> fresh;
    hub.listen("drag:over", 3, fresh);
    EXPECT_EQ(numbers(fresh), (std::vector<int>{5}));
}

TEST(EventHub, KeepsOnlyTheNewestHeldEvents) {
    // With room for three, events 1 and 2 are pushed out when 4 and 5 arrive.
    EventHub hub(3);
    for (int i = 1; i <= 5; ++i) hub.emit("drag:enter", i);
    std::vector<EventDelivery> held;
    hub.listen("drag:enter", 1, held);
    EXPECT_EQ(numbers(held), (std::vector<int>{3, 4, 5}));
}

}  // namespace
}  // namespace kestrin::webview
