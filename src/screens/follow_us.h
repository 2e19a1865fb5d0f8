#pragma once
// The follow-us pop-up of the main screen: `UIFollowUs` on "FollowUsButton", opening the list
// "FollowUsList" above it.
#include "engine/core/object.h"

namespace screens
{
void attachFollowUs (engine::Screen& screen);
}
