#pragma once
// User information for the ads plug-in: gender, birthday, marital status and age, sent as one JSON
// object with `ConfigureFinished`. The builders differ in how they read a birthday: `SocialAPI::FB`
// takes "month/day/year", `SocialAPI::VK` "day.month.year". Main thread only.
#include <string>

namespace services
{
class ZorSocialAPI
{
public:
    std::string gender, birthday, maritalStatus, age;

    ZorSocialAPI& SetGender (const char* text) { gender = text != nullptr ? text : ""; return *this; }
    ZorSocialAPI& SetMaritalStatus (const char* text) { maritalStatus = text != nullptr ? text : ""; return *this; }
    // Three numeric parts: birthday "yyyy:MM:dd" and the age in whole years (days / 365.25); two
    // (month and day): year "0000" and no age; anything else, or a date that does not exist: both
    // empty.
    ZorSocialAPI& SetBirthday (const char* text);
    // Logs "json social: " with the object, switches the bridge's debug mode on and sends it.
    // Returns the JSON text.
    std::string ConfigureFinished();

protected:
    ZorSocialAPI (char separator, bool monthFirst) : sep (separator), monthFirst (monthFirst) {}

private:
    char sep;
    bool monthFirst;
};

struct SocialAPI
{
    class FB final : public ZorSocialAPI { public: FB() : ZorSocialAPI ('/', true) {} };
    class VK final : public ZorSocialAPI { public: VK() : ZorSocialAPI ('.', false) {} };
};
} // namespace services
