// What the windows share for the whole run: the values the Calculate command
// keeps, the seams to the person at the screen and the picture cache.
// Start-up makes and owns them; each window receives them where it is made
// and hands them on to the windows it opens.
#pragma once

namespace kelvara::ui {

class CalculationStore;
class PictureCache;
class UserSeams;

struct WindowServices {
    CalculationStore& store;
    UserSeams& seams;
    PictureCache& pictures;
};

}  // namespace kelvara::ui
