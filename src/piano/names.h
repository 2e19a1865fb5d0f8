#pragma once
// Object names under the keyboard object that the piano's components look up, and the persistent
// setting of the key help.
namespace piano::name
{
inline constexpr const char* keyAnchor = "12Keys_anchor";           // the area the keys are laid out in
inline constexpr const char* keyTemplate = "12Keys_key";            // the key template inside it
inline constexpr const char* upperArea = "12Keys_key_collider1";    // a key's upper touch area
inline constexpr const char* lowerArea = "12Keys_key_collider2";    // a key's lower touch area
inline constexpr const char* voiceAnchor = "12Keys_sounder_anchor";
inline constexpr const char* firstVoice = "12Keys_sounder_element";
inline constexpr const char* helpPanel = "12Keys_anchor_Help/12Keys_anchor_HelpPanel";
} // namespace piano::name

namespace piano::key
{
inline constexpr const char* help = "Help";     // int: 1 shows the key labels
} // namespace piano::key
