/*
 * Builds a callback that gives paired counts to the paired window found through its own copy of
 * services, then brings that window to the front.
 */
#include "kelvara/ui/PairedHandOver.h"

#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

PairsHandOver PairedWindowHandOver(const WindowServices& services) {
    return [services](const PairedTable& counts) {
        auto* paired = WindowOf<PairedWnd>(services);
        paired->SetCounts(counts);
        ShowInFront(paired);
    };
}

}  // namespace kelvara::ui
