// What the windows share for the whole run: the values the Calculate command
// keeps, the seams to the person at the screen, the picture cache and the
// choices of level, method and pre-test probability.
// Start-up makes and owns them; each window receives them where it is made
// and hands them on to the windows it opens.
#pragma once

namespace kelvara::ui {

class AnalysisSettings;
class CalculationStore;
class PictureCache;
class UserSeams;

struct WindowServices {
    CalculationStore& store;
    UserSeams& seams;
    PictureCache& pictures;
    AnalysisSettings& analysis;
};

}  // namespace kelvara::ui
