/*
 * Normalises a birthday, derives an age from it and sends the collected user fields as one JSON
 * object through the ZorEvents bridge. The setters return the object so that calls can be chained,
 * and ConfigureFinished comes last because it sends whatever the fields hold then.
 */
#include "services/zor_social_api.h"

#include "services/zor_events.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace services
{
ZorSocialAPI& ZorSocialAPI::SetBirthday (const char* text)
{
    // Cleared first, so each early return below leaves both fields empty.
    birthday.clear();
    age.clear();
    const std::string s = text != nullptr ? text : "";
    std::vector<int> parts;
    std::size_t from = 0;
    // A separator at the very end still leaves one empty piece to visit. Empty pieces are skipped,
    // so "/5/7/" reads like "5/7".
    while (from <= s.size())
    {
        const auto to = std::min (s.find (sep, from), s.size());
        if (to > from)
        {
            int v = 0;
            const auto [p, ec] = std::from_chars (s.data() + from, s.data() + to, v);
            if (ec != std::errc() || p != s.data() + to || v < 0)
                return *this;               // not a number
            parts.push_back (v);
        }
        from = to + 1;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return *this;
    const int month = monthFirst ? parts[0] : parts[1];
    const int day = monthFirst ? parts[1] : parts[0];
    // "2/29" without a year therefore passes and becomes "0000:02:29".
    const int year = parts.size() == 3 ? parts[2] : 2000;     // a leap year: 29 February exists
    using namespace std::chrono;
    const year_month_day date { std::chrono::year (year), std::chrono::month (static_cast<unsigned> (month)),
                                std::chrono::day (static_cast<unsigned> (day)) };
    if (! date.ok() || year > 9999)
        return *this;
    char buf[16];
    std::snprintf (buf, sizeof buf, "%04d:%02d:%02d", parts.size() == 3 ? year : 0, month, day);
    birthday = buf;
    if (parts.size() == 3)
    {
        const auto today = floor<days> (system_clock::now());
        const auto since = (today - sys_days (date)).count();
        // Whole years, cut towards zero: 7305 days give 20, 7304 give 19.
        age = std::to_string (static_cast<long long> (std::trunc (static_cast<double> (since) / 365.25)));
    }
    return *this;
}

std::string ZorSocialAPI::ConfigureFinished()
{
    const nlohmann::ordered_json j { { "gender", gender }, { "birthday", birthday }, { "marital_status", maritalStatus }, { "age", age } };
    const std::string text = j.dump();
    ZorEvents::zorLogger().Log ("json social: " + text);
    ZorEvents::SetDebugMode (true);
    ZorEvents::NativeBridge().SetUserInfo (text);
    return text;
}
} // namespace services
