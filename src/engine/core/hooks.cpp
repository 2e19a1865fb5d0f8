/*
 * Holds one UiHooks and one AudioHooks per process, created on first use.
 */
#include "engine/host/hooks.h"

namespace engine
{
UiHooks& uiHooks()
{
    static UiHooks hooks;
    return hooks;
}

AudioHooks& audioHooks()
{
    static AudioHooks hooks;
    return hooks;
}
} // namespace engine
