/*
 * Holds one process-wide pointer to the switch in use, unowned, and hands out a permanently off
 * one while it is null.
 */
#include "DoNotDisturb.h"

namespace {

class NoDoNotDisturb : public DoNotDisturb {
public:
    bool isOn() const override { return false; }
};

DoNotDisturb* replacement = nullptr;

} // namespace

DoNotDisturb& CurrentDoNotDisturb()
{
    static NoDoNotDisturb none;
    return replacement ? *replacement : none;
}

void SetDoNotDisturb(DoNotDisturb* switchInUse)
{
    replacement = switchInUse;
}
