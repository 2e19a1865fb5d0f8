#pragma once
// A list of handlers raised together: the events of the service layer (`EndInit`, the ad events,
// the analytics events). A handler may name an owner by a lifetime token; once the token has
// expired (its component is gone) the handler is dropped instead of called. Raising calls the
// handlers present when it began, in the order they were added, minus any removed meanwhile;
// raising an empty list does nothing. Main thread only.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace services
{
// What a component holds to own handlers: `std::weak_ptr` copies of it expire with it.
using Lifetime = std::shared_ptr<int>;
inline Lifetime makeLifetime() { return std::make_shared<int> (0); }

template <class... Args>
class Event final
{
public:
    using Handler = std::function<void (Args...)>;
    using Id = std::uint64_t;

    Id add (Handler handler, std::weak_ptr<int> owner = {})
    {
        // A token was given when it has a control block (an empty weak_ptr orders equal to none).
        const std::weak_ptr<int> none;
        const bool owned = owner.owner_before (none) || none.owner_before (owner);
        entries.push_back ({ next, std::move (handler), std::move (owner), owned });
        return next++;
    }
    void remove (Id id)
    {
        std::erase_if (entries, [id] (const Entry& e) { return e.id == id; });
    }
    void clear() { entries.clear(); }
    std::size_t size() const
    {
        return static_cast<std::size_t> (std::count_if (entries.begin(), entries.end(), [] (const Entry& e) { return ! e.expired(); }));
    }
    bool empty() const { return size() == 0; }

    void raise (Args... args)
    {
        std::erase_if (entries, [] (const Entry& e) { return e.expired(); });
        const auto snapshot = entries;
        for (const auto& e : snapshot)
        {
            const bool present = std::any_of (entries.begin(), entries.end(), [&] (const Entry& x) { return x.id == e.id; });
            if (! present || e.expired() || ! e.handler)
                continue;
            auto keep = e.owner.lock();      // the owner stays alive while its handler runs
            e.handler (args...);
        }
    }

private:
    struct Entry
    {
        Id id;
        Handler handler;
        std::weak_ptr<int> owner;
        bool owned;
        bool expired() const { return owned && owner.expired(); }
    };
    std::vector<Entry> entries;
    Id next = 1;
};
} // namespace services
