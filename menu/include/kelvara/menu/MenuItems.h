// The global item accessors: each returns the item of that name
// in the application's menu bar (the shared Menu). The application object and
// the Control window use them in their EnableMenuItems handlers.
#pragma once

namespace kelvara {

class MenuItem;

MenuItem* AboutKelvara();
MenuItem* AboutMenuItem();
MenuItem* DescriptionMenuItem();
MenuItem* ControlMenuItem();
MenuItem* IntervalsMenuItem();
MenuItem* PostTestMenuItem();

}  // namespace kelvara
