#include "LinkHooks.h"

LinkHooks &LinkHooks::instance()
{
    static LinkHooks hooks;
    return hooks;
}
