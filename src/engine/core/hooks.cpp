#include "engine/host/hooks.h"

namespace engine
{
UiHooks& uiHooks()
{
    static UiHooks hooks;
    return hooks;
}
} // namespace engine
