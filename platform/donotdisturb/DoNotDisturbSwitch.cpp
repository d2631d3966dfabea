/*
 * Keeps the last state; repeating it emits nothing, so changed() means a real flip.
 */
#include "DoNotDisturbSwitch.h"

void DoNotDisturbSwitch::setOn(bool on)
{
    if (on == FOn)
        return;
    FOn = on;
    emit changed();
}
